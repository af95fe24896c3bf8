#include "persistence/Codec.h"

#include <bit>
#include <cstring>
#include <vector>

namespace velloran {

namespace {

constexpr size_t MinMatch = 5;

uint32_t hashFive(const uint8_t* p) {
    uint32_t h = 2166136261u;  // 32-bit FNV-1a
    for (int i = 0; i < 5; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

// Bytes a varint of `v` is assumed to take by the cost model (it stops counting at four).
unsigned costLength(uint64_t v) {
    return 1u + (v > 127) + (v > 16383) + (v > 2097151);
}

// Number of equal bytes at `earlier` and `later`, counted until `later` reaches `end`. The two
// ranges may overlap (a run repeating itself).
size_t matchLength(const uint8_t* earlier, const uint8_t* later, const uint8_t* end) {
    const uint8_t* start = later;
    while (end - later >= 8) {
        uint64_t a, b;
        std::memcpy(&a, earlier, 8);
        std::memcpy(&b, later, 8);
        if (uint64_t diff = a ^ b) return static_cast<size_t>(later - start) + (static_cast<size_t>(std::countr_zero(diff)) >> 3);
        earlier += 8;
        later += 8;
    }
    while (later < end && *earlier == *later) {
        ++earlier;
        ++later;
    }
    return static_cast<size_t>(later - start);
}

// The compressor's position table, kept per thread and cleared after use instead of allocated and
// zeroed for every message: a short text only touches a few buckets, and many texts are short.
struct PositionTable {
    std::vector<uint64_t> entries;
    std::vector<uint32_t> touched;  // buckets written by the current message, while few
    std::size_t touchedCount = 0;
    bool manyTouched = false;
    uint32_t buckets = 0, ways = 0;
    bool clean = false;  // false while a message is running (or one was cut short by an exception)

    void touch(uint32_t bucket) {
        if (touchedCount < touched.size())
            touched[touchedCount++] = bucket;
        else
            manyTouched = true;
    }
    void clear() {
        if (manyTouched) {
            std::fill(entries.begin(), entries.end(), 0);
        } else {
            for (std::size_t i = 0; i < touchedCount; ++i)
                std::fill_n(entries.begin() + static_cast<std::ptrdiff_t>(touched[i]) * (ways + 1), ways + 1, 0);
        }
        touchedCount = 0;
        manyTouched = false;
        clean = true;
    }
};

PositionTable& positionTable(uint32_t buckets, uint32_t ways) {
    thread_local PositionTable table;
    if (table.buckets != buckets || table.ways != ways) {
        table.entries.assign(static_cast<std::size_t>(buckets) * (ways + 1), 0);
        table.touched.assign(buckets / 8 + 1, 0);
        table.buckets = buckets;
        table.ways = ways;
    } else if (!table.clean) {
        std::fill(table.entries.begin(), table.entries.end(), 0);
    }
    table.touchedCount = 0;
    table.manyTouched = false;
    table.clean = false;
    return table;
}

void appendLiteralRun(std::string& out, const uint8_t* bytes, size_t count) {
    if (count == 0) return;
    appendVarint(out, 2 * static_cast<uint64_t>(count) + 1);
    out.append(reinterpret_cast<const char*>(bytes), count);
}

}  // namespace

void appendVarint(std::string& out, uint64_t value) {
    char buffer[10];
    size_t n = 0;
    while (value > 127) {
        buffer[n++] = static_cast<char>((value & 127) | 128);
        value >>= 7;
    }
    buffer[n++] = static_cast<char>(value);
    out.append(buffer, n);
}

std::string compress(std::string_view input, CompressorSettings settings) {
    const uint8_t* x = reinterpret_cast<const uint8_t*>(input.data());
    const size_t length = input.size();
    const uint32_t buckets = settings.buckets ? settings.buckets : 1;
    const uint32_t ways = settings.ways ? settings.ways : 1;
    const bool maskable = (buckets & (buckets - 1)) == 0;

    std::string out;
    out.reserve(length / 2 + 16);
    appendVarint(out, length);

    // Per bucket: entry 0 is the ring index of the slot written next, entries 1..ways hold
    // positions + 1 (0 = empty). Every message starts from an all-zero table.
    PositionTable& positions = positionTable(buckets, ways);
    uint64_t* const table = positions.entries.data();

    size_t p = 0;
    size_t literalStart = 0;  // the pending literal run is always x[literalStart, p)
    while (p < length) {
        if (length - p < MinMatch) {
            ++p;
            continue;
        }
        const uint32_t h = hashFive(x + p);
        const uint32_t bucketIndex = maskable ? (h & (buckets - 1)) : (h % buckets);
        uint64_t* bucket = table + static_cast<size_t>(bucketIndex) * (ways + 1);
        positions.touch(bucketIndex);
        const uint64_t ring = bucket[0];

        size_t bestLength = 0, bestDistance = 0, bestGain = 0;
        // Examines one slot; false when it is empty, which ends the scan.
        auto consider = [&](uint64_t slot) {
            if (slot == 0) return false;
            const size_t candidate = slot - 1;
            const size_t m = matchLength(x + candidate, x + p, x + length);
            const size_t distance = p - candidate;
            const size_t cost = costLength(16 * static_cast<uint64_t>(distance)) + (m >= 8 ? costLength(m - 4) : 0);
            const size_t gain = cost <= m ? m - cost : 0;
            if (gain > bestGain) {
                bestGain = gain;
                bestLength = m;
                bestDistance = distance;
            }
            return true;
        };
        // Most recent first: ring index r names slot r + 1, so slots r..1, then ways..r + 1.
        bool scanning = true;
        for (uint64_t s = ring; scanning && s >= 1; --s) scanning = consider(bucket[s]);
        for (uint64_t s = ways; scanning && s >= ring + 1; --s) scanning = consider(bucket[s]);

        bucket[ring + 1] = p + 1;
        bucket[0] = ring + 1 == ways ? 0 : ring + 1;

        if (bestLength >= MinMatch) {
            appendLiteralRun(out, x + literalStart, p - literalStart);
            p += bestLength;
            literalStart = p;
            const uint64_t k = bestLength - 4;
            const uint64_t distanceField = 16 * static_cast<uint64_t>(bestDistance);
            if (k >= 8) {
                appendVarint(out, distanceField);
                appendVarint(out, k);
            } else {
                appendVarint(out, distanceField + 2 * k);
            }
        } else {
            ++p;
        }
    }
    appendLiteralRun(out, x + literalStart, length - literalStart);
    positions.clear();
    return out;
}

bool Decompressor::readVarint(const uint8_t*& in, const uint8_t* end, uint64_t& result) {
    while (in < end) {
        const uint8_t byte = *in++;
        const uint64_t group = byte & 127;
        // A varint holds at most 64 bits: ten groups, the last one a single bit.
        if (varintShift_ >= 64 || (varintShift_ == 63 && group > 1)) throw MalformedDataError();
        varintValue_ |= group << varintShift_;
        varintShift_ += 7;
        if (!(byte & 128)) {
            result = varintValue_;
            varintValue_ = 0;
            varintShift_ = 0;
            return true;
        }
    }
    return false;
}

uint64_t Decompressor::room() const {
    return output_.size() > Slack ? output_.size() - Slack : 0;
}

void Decompressor::makeRoom(uint64_t needed) {
    if (needed <= room()) return;
    // Whole declared length up front when it is modest, else doubling up to it.
    constexpr uint64_t UpFront = 16ull << 20;
    uint64_t size = std::max<uint64_t>(needed, 2 * room());
    if (declared_ <= UpFront) size = declared_;
    output_.resize(static_cast<std::size_t>(std::min(size, declared_) + Slack));
}

const std::string& Decompressor::output() {
    makeRoom(declared_);
    // Wide copies may have scribbled past the decoded bytes: what is not decoded yet reads as zero.
    std::memset(output_.data() + written_, 0, output_.size() - written_);
    output_.resize(declared_);
    return output_;
}

std::string Decompressor::takeOutput() {
    output();
    return std::move(output_);
}

// Needs makeRoom(written_ + length) first: copies in 8-byte steps may run up to 7 bytes over.
void Decompressor::copyBackReference(uint64_t distance, uint64_t length) {
    char* dst = output_.data() + written_;
    if (distance == 0) {
        // The bytes are copied onto themselves: they stay zero.
        std::memset(dst, 0, length);
    } else if (distance >= 8) {
        // Each 8-byte step reads only bytes that were complete before it.
        const char* src = dst - distance;
        for (uint64_t i = 0; i < length; i += 8) std::memcpy(dst + i, src + i, 8);
    } else if (length <= 64) {
        const char* src = dst - distance;
        for (uint64_t i = 0; i < length; ++i) dst[i] = src[i];
    } else {
        // Long run of a short pattern: copy whole periods from the pattern's start, doubling the
        // copied span each time (each block's source lies wholly before it).
        const char* src = dst - distance;
        uint64_t copied = 0;
        while (copied < length) {
            const uint64_t chunk = std::min(length - copied, copied + distance);
            std::memcpy(dst + copied, src, chunk);
            copied += chunk;
        }
    }
    written_ += length;
}

namespace {

[[noreturn, gnu::noinline, gnu::cold]] void throwMalformed() { throw MalformedDataError(); }

// The varint at the start of `word` (eight bytes as they lie in memory, little-endian) when it
// takes at most eight bytes, decoded without branching on each byte, with its length in
// `length`; `length` is 0 for a longer one.
inline uint64_t decodeShortVarint(uint64_t word, unsigned& length) {
    const uint64_t stops = ~word & 0x8080808080808080ull;
    if (!stops) {
        length = 0;
        return 0;
    }
    length = (static_cast<unsigned>(std::countr_zero(stops)) >> 3) + 1;
    const uint64_t value = (word & 0x7F) | ((word >> 1) & 0x3F80) | ((word >> 2) & 0x1FC000) |
                           ((word >> 3) & 0xFE00000) | ((word >> 4) & 0x7F0000000ull) |
                           ((word >> 5) & 0x3F800000000ull) | ((word >> 6) & 0x1FC0000000000ull) |
                           ((word >> 7) & 0xFE000000000000ull);
    return value & ((uint64_t{1} << (7 * length)) - 1);
}

inline uint64_t loadWord(const uint8_t* in) {
    uint64_t word;
    std::memcpy(&word, in, 8);
    if constexpr (std::endian::native != std::endian::little) word = __builtin_bswap64(word);
    return word;
}

inline uint64_t peekShortVarint(const uint8_t* in, unsigned& length) { return decodeShortVarint(loadWord(in), length); }

// Reads a varint when at least ten bytes are available.
inline uint64_t readVarintUnchecked(const uint8_t*& in) {
    unsigned length;
    const uint64_t value = peekShortVarint(in, length);
    if (length != 0) {
        in += length;
        return value;
    }
    uint64_t byte = *in++;
    uint64_t result = byte & 127;
    for (unsigned shift = 7;; shift += 7) {
        byte = *in++;
        if (shift == 63 && byte > 1) throwMalformed();
        result |= (byte & 127) << shift;
        if (byte < 128) return result;
        if (shift == 63) throwMalformed();
    }
}

}  // namespace

// Tokens while plenty of input is at hand, so that no varint or short literal has to be resumed.
// Leaves a literal run that reaches past the input to the general loop. Works on local copies of
// the position and output pointer so that they stay in registers.
void Decompressor::decodeFast(const uint8_t*& input, const uint8_t* end) {
    constexpr std::ptrdiff_t Margin = 32;  // two longest varints plus a 16-byte literal
    const uint64_t size = declared_;
    const uint8_t* in = input;
    uint64_t written = written_;
    char* out = output_.data();
    uint64_t capacity = output_.size();  // includes the slack
    auto ensure = [&](uint64_t length) {
        if (written + length + Slack > capacity) {
            written_ = written;
            makeRoom(written + length);
            out = output_.data();
            capacity = output_.size();
        }
    };
    while (written < size && end - in >= Margin) {
        // Sixteen bytes hold the token and, for a back-reference, its length varint: both are
        // decoded from the same two loads, so the second does not wait for the first's length.
        const uint64_t low8 = loadWord(in);
        const uint64_t high8 = loadWord(in + 8);
        unsigned tokenLength;
        uint64_t token = decodeShortVarint(low8, tokenLength);
        uint64_t following = 0;  // the eight bytes after the token
        if (__builtin_expect(tokenLength != 0, 1)) {
            in += tokenLength;
            following = tokenLength == 8 ? high8 : (low8 >> (8 * tokenLength)) | (high8 << (64 - 8 * tokenLength));
        } else {
            token = readVarintUnchecked(in);
            following = loadWord(in);
        }
        const uint64_t value = token >> 1;
        if (token & 1) {
            if (value > size - written) throwMalformed();
            if (value > static_cast<uint64_t>(end - in)) {
                tokenValue_ = value;
                phase_ = Phase::Literal;
                break;
            }
            ensure(value);
            if (value <= 16)
                std::memcpy(out + written, in, 16);  // within the margin of input and the output's slack
            else
                std::memcpy(out + written, in, value);
            in += value;
            written += value;
        } else {
            // The length's own varint is decoded whether or not the token has one, and taken
            // only when it does: that choice is data, not a branch.
            unsigned extraLength;
            const uint64_t extra = decodeShortVarint(following, extraLength);
            const uint64_t low = value & 7;
            uint64_t k;
            if (__builtin_expect((low | extraLength) == 0, 0)) {
                k = readVarintUnchecked(in);  // a length varint longer than eight bytes
            } else {
                const uint64_t extendedMask = uint64_t{0} - static_cast<uint64_t>(low == 0);
                k = low | (extra & extendedMask);
                in += extraLength & extendedMask;
            }
            const uint64_t distance = value >> 3;
            const uint64_t room = size - written;
            if (distance > written || k > room || room - k < 4) throwMalformed();
            const uint64_t length = k + 4;
            ensure(length);
            char* dst = out + written;
            if (distance >= 16) {
                // 16-byte blocks, each reading bytes finished before it; the first two always, so
                // that most matches take no loop (may run 31 bytes over, into the slack).
                const char* src = dst - distance;
                std::memcpy(dst, src, 16);
                std::memcpy(dst + 16, src + 16, 16);
                for (uint64_t i = 32; i < length; i += 16) std::memcpy(dst + i, src + i, 16);
                written += length;
            } else if (distance >= 8 && length <= 16) {
                // A short match close by: two word copies, each reading finished bytes.
                std::memcpy(dst, dst - distance, 8);
                std::memcpy(dst + 8, dst + 8 - distance, 8);
                written += length;
            } else {
                written_ = written;
                copyBackReference(distance, length);
                written = written_;
            }
        }
    }
    input = in;
    written_ = written;
}

bool Decompressor::feed(std::string_view input, std::string* leftover) {
    const uint8_t* in = reinterpret_cast<const uint8_t*>(input.data());
    const uint8_t* const end = in + input.size();

    if (phase_ == Phase::Header) {
        if (in == end && varintShift_ == 0) {
            output_.clear();
            written_ = 0;
            declared_ = 0;
            if (leftover) leftover->clear();
            return true;
        }
        if (varintShift_ == 0) {
            output_.clear();
            written_ = 0;
            declared_ = 0;
        }
        uint64_t declared = 0;
        if (!readVarint(in, end, declared)) return false;
        if (maximum_ != 0 && declared > maximum_) throw MessageTooLargeError();
        if (declared > output_.max_size()) throw MessageTooLargeError();
        declared_ = declared;
        output_.clear();
        written_ = 0;
        phase_ = Phase::Token;
    }

    const uint64_t size = declared_;
    for (;;) {
        if (written_ == size) {
            if (leftover) leftover->assign(reinterpret_cast<const char*>(in), static_cast<size_t>(end - in));
            phase_ = Phase::Header;
            return true;
        }
        if (phase_ == Phase::Token && varintShift_ == 0 && end - in >= 32) {
            decodeFast(in, end);
            continue;
        }
        switch (phase_) {
        case Phase::Token: {
            uint64_t token = 0;
            if (!readVarint(in, end, token)) return false;
            tokenValue_ = token >> 1;
            phase_ = (token & 1) ? Phase::Literal : Phase::BackReference;
            break;
        }
        case Phase::Literal: {
            if (tokenValue_ > size - written_) throw MalformedDataError();
            if (tokenValue_ == 0) {
                phase_ = Phase::Token;
                break;
            }
            if (in == end) return false;
            const uint64_t available = static_cast<uint64_t>(end - in);
            const uint64_t count = std::min(available, tokenValue_);
            makeRoom(written_ + count);
            std::memcpy(output_.data() + written_, in, count);
            in += count;
            written_ += count;
            tokenValue_ -= count;
            if (tokenValue_ == 0) phase_ = Phase::Token;
            break;
        }
        case Phase::BackReference: {
            uint64_t k = tokenValue_ & 7;
            if (k == 0) {
                uint64_t extra = 0;
                if (!readVarint(in, end, extra)) return false;
                k = extra;
            }
            const uint64_t distance = tokenValue_ >> 3;
            const uint64_t room = size - written_;
            if (distance > written_ || k > room || room - k < 4) throw MalformedDataError();
            makeRoom(written_ + k + 4);
            copyBackReference(distance, k + 4);
            phase_ = Phase::Token;
            break;
        }
        case Phase::Header:
            break;  // not reached: the header is read above
        }
    }
}

std::string decompress(std::string_view message, uint64_t maximum) {
    Decompressor decoder(maximum);
    if (!decoder.feed(message)) throw MalformedDataError();
    return decoder.takeOutput();
}

}  // namespace velloran
