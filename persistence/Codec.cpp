#include "persistence/Codec.h"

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
        if (uint64_t diff = a ^ b) return static_cast<size_t>(later - start) + (__builtin_ctzll(diff) >> 3);
        earlier += 8;
        later += 8;
    }
    while (later < end && *earlier == *later) {
        ++earlier;
        ++later;
    }
    return static_cast<size_t>(later - start);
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
    // positions + 1 (0 = empty).
    std::vector<uint64_t> table(static_cast<size_t>(buckets) * (ways + 1), 0);

    size_t p = 0;
    size_t literalStart = 0;  // the pending literal run is always x[literalStart, p)
    while (p < length) {
        if (length - p < MinMatch) {
            ++p;
            continue;
        }
        const uint32_t h = hashFive(x + p);
        uint64_t* bucket = &table[static_cast<size_t>(maskable ? (h & (buckets - 1)) : (h % buckets)) * (ways + 1)];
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

void Decompressor::copyBackReference(uint64_t distance, uint64_t length) {
    char* dst = output_.data() + written_;
    if (distance == 0) {
        // Copying the bytes onto themselves leaves them as they are.
    } else if (distance >= length) {
        std::memcpy(dst, dst - distance, length);
    } else {
        // Overlapping copy of a repeating pattern: copy whole periods from the pattern's start,
        // doubling the copied span each time (each block's source lies wholly before it).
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

bool Decompressor::feed(std::string_view input, std::string* leftover) {
    const uint8_t* in = reinterpret_cast<const uint8_t*>(input.data());
    const uint8_t* const end = in + input.size();

    if (phase_ == Phase::Header) {
        if (in == end && varintShift_ == 0) {
            output_.clear();
            written_ = 0;
            if (leftover) leftover->clear();
            return true;
        }
        if (varintShift_ == 0) {
            output_.clear();
            written_ = 0;
        }
        uint64_t declared = 0;
        if (!readVarint(in, end, declared)) return false;
        if (maximum_ != 0 && declared > maximum_) throw MessageTooLargeError();
        if (declared > output_.max_size()) throw MessageTooLargeError();
        output_.assign(declared, '\0');
        written_ = 0;
        phase_ = Phase::Token;
    }

    const uint64_t size = output_.size();
    for (;;) {
        if (written_ == size) {
            if (leftover) leftover->assign(reinterpret_cast<const char*>(in), static_cast<size_t>(end - in));
            phase_ = Phase::Header;
            return true;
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
