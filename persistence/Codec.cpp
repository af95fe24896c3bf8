#include "persistence/Codec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "persistence/ByteMatch.h"

namespace velloran {

namespace {

constexpr size_t MinMatch = 5;

// 32-bit FNV-1a of five bytes.
inline uint32_t hashFive(const uint8_t* p) {
    constexpr uint32_t Prime = 16777619u;
    uint32_t h = 2166136261u;
    h = (h ^ p[0]) * Prime;
    h = (h ^ p[1]) * Prime;
    h = (h ^ p[2]) * Prime;
    h = (h ^ p[3]) * Prime;
    h = (h ^ p[4]) * Prime;
    return h;
}

// Bytes a varint of `v` is assumed to take by the cost model (it stops counting at four).
inline size_t costLength(uint64_t v) { return 1u + (v > 127) + (v > 16383) + (v > 2097151); }

// The compressor's position table, kept per thread and cleared after use instead of allocated and
// zeroed for every message: a short text only touches a few buckets, and many texts are short.
// Entries are 32 bits wide for any input below 4 GiB (64 bits beyond), and each bucket's row is
// padded to whole cache lines so that a scan reads one line.
template <class Entry>
struct PositionTable {
    static constexpr std::size_t LineEntries = 64 / sizeof(Entry);

    std::vector<Entry> storage;
    Entry* entries = nullptr;       // first entry of bucket 0, on a cache-line boundary
    std::size_t stride = 0;         // entries from one bucket's row to the next
    std::vector<uint32_t> touched;  // buckets written by the current message, while few
    std::size_t touchedCount = 0;
    bool manyTouched = false;
    uint32_t buckets = 0, ways = 0;
    bool clean = false;  // false while a message is running (or one was cut short by an exception)

    Entry* row(uint32_t bucket) { return entries + static_cast<std::size_t>(bucket) * stride; }
    void touch(uint32_t bucket) {
        if (touchedCount < touched.size()) touched[touchedCount++] = bucket;
        else manyTouched = true;
    }
    void fillZero() { std::fill_n(entries, static_cast<std::size_t>(buckets) * stride, Entry{0}); }
    void clear() {
        if (manyTouched) {
            fillZero();
        } else {
            for (std::size_t i = 0; i < touchedCount; ++i) std::fill_n(row(touched[i]), ways + 1, Entry{0});
        }
        touchedCount = 0;
        manyTouched = false;
        clean = true;
    }
    // The table for a new message with these settings, all zero.
    static PositionTable& forMessage(uint32_t buckets, uint32_t ways) {
        thread_local PositionTable table;
        if (table.buckets != buckets || table.ways != ways) {
            table.stride = (static_cast<std::size_t>(ways) + 1 + LineEntries - 1) / LineEntries * LineEntries;
            table.storage.assign(static_cast<std::size_t>(buckets) * table.stride + LineEntries, Entry{0});
            const auto address = reinterpret_cast<std::uintptr_t>(table.storage.data());
            table.entries = table.storage.data() + (64 - address % 64) % 64 / sizeof(Entry);
            table.touched.assign(buckets / 8 + 1, 0);
            table.buckets = buckets;
            table.ways = ways;
        } else if (!table.clean) {
            table.fillZero();
        }
        table.touchedCount = 0;
        table.manyTouched = false;
        table.clean = false;
        return table;
    }
};

// Output written through a raw pointer; callers ask for room before each token.
class OutputBuffer {
public:
    explicit OutputBuffer(std::size_t expected) : text_(expected, '\0'), at_(text_.data()) {}
    char* reserve(std::size_t bytes) {
        const std::size_t used = static_cast<std::size_t>(at_ - text_.data());
        if (text_.size() - used < bytes) {
            text_.resize(std::max(text_.size() * 2, used + bytes));
            at_ = text_.data() + used;
        }
        return at_;
    }
    void advance(char* to) { at_ = to; }
    std::string finish() {
        text_.resize(static_cast<std::size_t>(at_ - text_.data()));
        return std::move(text_);
    }

private:
    std::string text_;
    char* at_;
};

// A varint takes at most ten bytes.
constexpr std::size_t MaxVarint = 10;

inline char* putVarint(char* out, uint64_t value) {
    while (value > 127) {
        *out++ = static_cast<char>((value & 127) | 128);
        value >>= 7;
    }
    *out++ = static_cast<char>(value);
    return out;
}

// Values below this take at most four varint bytes.
constexpr uint64_t ShortVarintLimit = uint64_t{1} << 28;

// putVarint for a value below ShortVarintLimit, without branches: writes four bytes and counts
// those the varint takes.
inline char* putShortVarint(char* out, uint64_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    const uint32_t more = static_cast<uint32_t>(costLength(v)) - 1;  // bytes after the first
    uint32_t bytes = (v & 0x7F) | (v << 1 & 0x7F00) | (v << 2 & 0x7F0000) | (v << 3 & 0x7F000000);
    bytes |= 0x808080u & ((1u << (8 * more)) - 1);  // continuation bits on all but the last byte
    if constexpr (std::endian::native != std::endian::little) bytes = __builtin_bswap32(bytes);
    std::memcpy(out, &bytes, 4);
    return out + 1 + more;
}

// `end`: the end of the input, which short runs may read up to in 16-byte steps.
void appendLiteralRun(OutputBuffer& out, const uint8_t* bytes, size_t count, const uint8_t* end) {
    if (count == 0) return;
    char* o = putVarint(out.reserve(MaxVarint + count + 16), 2 * static_cast<uint64_t>(count) + 1);
    if (count <= 16 && end - bytes >= 16) std::memcpy(o, bytes, 16);
    else std::memcpy(o, bytes, count);
    out.advance(o + count);
}

// The best back-reference found by a scan; length 0 when no candidate gains anything.
struct Match {
    size_t length = 0;
    size_t distance = 0;
    size_t gain = 0;
};

// Bytes the cost model charges for a back-reference's distance: the varint of 16 × distance,
// capped at four.
constexpr size_t distanceCost(size_t distance) {
    return 1u + (distance >= 8) + (distance >= 1024) + (distance >= 131072);
}

// distanceCost by the number of leading zero bits of a 64-bit distance (1 or more): one load.
constexpr auto DistanceCostByLeadingZeros = [] {
    std::array<uint8_t, 64> costs{};
    for (int zeros = 0; zeros < 64; ++zeros)
        costs[zeros] = static_cast<uint8_t>(distanceCost(size_t{1} << (63 - zeros)));
    return costs;
}();

// Bytes the cost model charges for a back-reference of `length` bytes at `distance`.
inline size_t matchCost(size_t length, size_t distance) {
    return distanceCost(distance) + (length >= 8 ? costLength(length - 4) : 0);
}

// Takes the candidate when it gains strictly more than the best so far (so that on a tie the
// earlier, more recent candidate stays).
inline void offer(Match& best, size_t length, size_t distance) {
    const size_t cost = matchCost(length, distance);
    const size_t gain = cost <= length ? length - cost : 0;
    if (gain > best.gain) best = {length, distance, gain};
}

// A candidate's match can beat the best only when it is at least this long: its gain is at most
// its length less its distance's cost.
inline size_t lengthToBeat(const Match& best, size_t distance) { return best.gain + distanceCost(distance) + 1; }

// The bucket's filled slots in scan order, most recent first: ring index r names slot r + 1, so
// slots r..1, then ways..r + 1. Slots fill in order 1..ways, so the last one is filled once the
// ring has gone round, and before that the filled ones are exactly 1..r. Positions enter in
// increasing order, so the distance grows along the scan.
template <class Entry>
struct ScanOrder {
    uint32_t ring, ways, count;
    ScanOrder(const Entry* bucket, uint32_t ways)
        : ring(static_cast<uint32_t>(bucket[0])), ways(ways), count(bucket[ways] != 0 ? ways : ring) {}
    uint32_t slot(uint32_t i) const { return ring - i + (i >= ring ? ways : 0); }
};

// Scan that works everywhere: for positions with fewer than 16 bytes after them, and for tables
// the quick scan does not take.
template <class Entry>
Match scanCarefully(const uint8_t* x, size_t p, size_t length, const Entry* bucket, uint32_t ways) {
    const ScanOrder<Entry> order(bucket, ways);
    Match best;
    for (uint32_t i = 0; i < order.count; ++i) {
        const size_t candidate = static_cast<size_t>(bucket[order.slot(i)]) - 1;
        const size_t distance = p - candidate;
        if (lengthToBeat(best, distance) > length - p) break;  // and so for every later candidate
        offer(best, matchLength(x + candidate, x + p, x + length), distance);
    }
    return best;
}

// Number of equal leading bytes (0 to 16) of the 16 bytes at `a` and at `b`, without branches.
inline size_t equalPrefix16(const uint8_t* a, const uint8_t* b) {
#if defined(__SSE2__)
    const __m128i equal = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
    const uint32_t differing = ~static_cast<uint32_t>(_mm_movemask_epi8(equal));  // bit 16 and up always set
    return static_cast<size_t>(__builtin_ctz(differing));
#else
    const uint64_t diff0 = loadLittleEndian64(a) ^ loadLittleEndian64(b);
    const uint64_t diff8 = loadLittleEndian64(a + 8) ^ loadLittleEndian64(b + 8);
    const size_t first = static_cast<size_t>(std::countr_zero(diff0)) >> 3;  // 8 for a zero word
    return first + ((static_cast<size_t>(std::countr_zero(diff8)) >> 3) & (size_t{0} - (first >> 3)));
#endif
}

// Largest number of ways the quick scan takes: a candidate's place in the scan fits in a byte.
constexpr uint32_t QuickScanMaxWays = 255;

// Scan for a position with at least 16 bytes after it, in a table of 32-bit entries of at most
// QuickScanMaxWays ways. The first 16 bytes of every candidate are compared at once and the best
// is kept without branching on the data, so the candidates' loads all go out together and
// unpredictable outcomes cost no mispredictions. Only a candidate that matches all 16 bytes, and
// may still win, is followed further.
//
// Each candidate's gain goes into a key, gain × 256 + (255 − its place in the scan), and the best
// is the largest key: a larger gain wins, and between equal gains the earlier candidate. The
// winner's length and distance are worked out again from its place at the end.
Match scanQuickly(const uint8_t* x, size_t p, size_t length, const uint32_t* bucket, uint32_t ways) {
    const ScanOrder<uint32_t> order(bucket, ways);
    uint64_t bestKey = 0;
    size_t bestLongLength = 0;  // the length of the best key's candidate when it matched 16 bytes or more
    // `precedence` is QuickScanMaxWays less the candidate's place in the scan: larger for earlier ones.
    auto consider = [&](uint32_t entry, uint64_t precedence) __attribute__((always_inline)) {
        const size_t candidate = static_cast<size_t>(entry) - 1;
        const uint64_t distance = p - candidate;
        const size_t m = equalPrefix16(x + candidate, x + p);
        const uint64_t dCost =
            DistanceCostByLeadingZeros[static_cast<size_t>(__builtin_clzll(distance))];  // distance >= 1
        if (__builtin_expect(m == 16, 0)) {
            const size_t needed = static_cast<size_t>(bestKey >> 8) + dCost + 1;
            if (needed > length - p || (needed > 16 && x[candidate + needed - 1] != x[p + needed - 1])) return;
            const size_t full = 16 + matchLength(x + candidate + 16, x + p + 16, x + length);
            const uint64_t key = (full - matchCost(full, distance)) << 8 | precedence;
            if (key > bestKey) {
                bestKey = key;
                bestLongLength = full;
            }
            return;
        }
        // Below 16 bytes the length varint is charged one byte from length 8 on: m >> 3.
        const int64_t gain = static_cast<int64_t>(m - (m >> 3)) - static_cast<int64_t>(dCost);
        const uint64_t key = static_cast<uint64_t>(std::max<int64_t>(gain, 0)) << 8 | precedence;
        bestKey = std::max(bestKey, key);
    };
    // The filled slots are walked in the row's order, 1 up to `count`, each with its place in the
    // scan order: slot s is place ring - s, or ring - s + ways for the slots after the ring index.
    // A full bucket (the usual case) always takes `ways` steps, so the loop's end is predictable.
    const uint64_t base = QuickScanMaxWays - order.ring;
    for (uint32_t s = 1; s <= order.count; ++s) consider(bucket[s], base + s - (s > order.ring ? ways : 0));
    if (bestKey >> 8 == 0) return {};
    const uint32_t i = static_cast<uint32_t>(QuickScanMaxWays - (bestKey & 255));
    const size_t candidate = static_cast<size_t>(bucket[order.slot(i)]) - 1;
    const size_t m = equalPrefix16(x + candidate, x + p);
    return {m == 16 ? bestLongLength : m, p - candidate, static_cast<size_t>(bestKey >> 8)};
}

template <class Entry>
void compressTokens(const uint8_t* x, size_t length, uint32_t buckets, uint32_t ways, OutputBuffer& out) {
    const bool maskable = (buckets & (buckets - 1)) == 0;
    // Per bucket: entry 0 is the ring index of the slot written next, entries 1..ways hold
    // positions + 1 (0 = empty). Every message starts from an all-zero table.
    PositionTable<Entry>& positions = PositionTable<Entry>::forMessage(buckets, ways);

    size_t p = 0;
    size_t literalStart = 0;  // the pending literal run is always x[literalStart, p)
    // Positions from here on have fewer than MinMatch bytes left and end as literals.
    const size_t searchEnd = length >= MinMatch ? length - MinMatch + 1 : 0;
    // Positions before this one have 16 bytes or more left.
    const size_t wideEnd = length >= 16 ? length - 15 : 0;
    const bool quick = ways <= QuickScanMaxWays;
    auto bucketOf = [&](size_t at) {
        const uint32_t h = hashFive(x + at);
        return maskable ? (h & (buckets - 1)) : (h % buckets);
    };
    uint32_t bucketIndex = p < searchEnd ? bucketOf(p) : 0;
    while (p < searchEnd) {
        Entry* bucket = positions.row(bucketIndex);
        positions.touch(bucketIndex);
        // Most positions are followed by a scan at the next one: its bucket is fetched meanwhile.
        const uint32_t nextBucketIndex = p + 1 < searchEnd ? bucketOf(p + 1) : 0;
        __builtin_prefetch(positions.row(nextBucketIndex));

        Match best;
        if constexpr (std::is_same_v<Entry, uint32_t>)
            best = quick && p < wideEnd ? scanQuickly(x, p, length, bucket, ways)
                                        : scanCarefully(x, p, length, bucket, ways);
        else best = scanCarefully(x, p, length, bucket, ways);

        const uint32_t ring = static_cast<uint32_t>(bucket[0]);
        bucket[ring + 1] = static_cast<Entry>(p + 1);
        bucket[0] = ring + 1 == ways ? 0 : ring + 1;

        if (best.length >= MinMatch) {
            appendLiteralRun(out, x + literalStart, p - literalStart, x + length);
            p += best.length;
            literalStart = p;
            const uint64_t k = best.length - 4;
            const uint64_t distanceField = 16 * static_cast<uint64_t>(best.distance);
            char* o = out.reserve(2 * MaxVarint);
            if (__builtin_expect(distanceField < ShortVarintLimit && k < 16384, 1)) {
                // Without branches: the token, then the length's varint, counted only when the
                // length has one.
                const uint64_t extended = uint64_t{0} - static_cast<uint64_t>(k >= 8);
                o = putShortVarint(o, distanceField + (2 * k & ~extended));
                o[0] = static_cast<char>((k & 127) | (k > 127 ? 128 : 0));
                o[1] = static_cast<char>(k >> 7);
                o += (1 + (k > 127)) & extended;
            } else if (k >= 8) {
                o = putVarint(o, distanceField);
                o = putVarint(o, k);
            } else {
                o = putVarint(o, distanceField + 2 * k);
            }
            out.advance(o);
            if (p < searchEnd) bucketIndex = bucketOf(p);
        } else {
            ++p;
            bucketIndex = nextBucketIndex;
        }
    }
    appendLiteralRun(out, x + literalStart, length - literalStart, x + length);
    positions.clear();
}

}  // namespace

void appendVarint(std::string& out, uint64_t value) {
    char buffer[MaxVarint];
    out.append(buffer, static_cast<size_t>(putVarint(buffer, value) - buffer));
}

std::string compress(std::string_view input, CompressorSettings settings) {
    const uint8_t* x = reinterpret_cast<const uint8_t*>(input.data());
    const size_t length = input.size();
    const uint32_t buckets = settings.buckets ? settings.buckets : 1;
    const uint32_t ways = settings.ways ? settings.ways : 1;

    OutputBuffer out(length / 2 + 2 * MaxVarint);
    out.advance(putVarint(out.reserve(MaxVarint), length));
    if (length <= UINT32_MAX) compressTokens<uint32_t>(x, length, buckets, ways, out);
    else compressTokens<uint64_t>(x, length, buckets, ways, out);
    return out.finish();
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

uint64_t Decompressor::room() const { return output_.size() > Slack ? output_.size() - Slack : 0; }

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

// The 7-bit groups of up to eight varint bytes (as they lie in memory, little-endian, bytes that
// are not the varint's already zero) packed into the value, without branching on each byte:
// bytes into 14-bit pairs, pairs into 28-bit halves, halves into the value.
inline uint64_t packGroups(uint64_t bytes) {
    uint64_t groups = bytes & 0x7F7F7F7F7F7F7F7Full;
    groups = (groups & 0x007F007F007F007Full) | ((groups & 0x7F007F007F007F00ull) >> 1);
    groups = (groups & 0x00003FFF00003FFFull) | ((groups & 0x3FFF00003FFF0000ull) >> 2);
    return (groups & 0x000000000FFFFFFFull) | ((groups & 0x0FFFFFFF00000000ull) >> 4);
}

// Bit 7 of every byte of `word` that ends a varint.
inline uint64_t stopBits(uint64_t word) { return ~word & 0x8080808080808080ull; }

// The bits of `word` up to and including the single bit `stop` (all of them when `stop` is bit 63).
inline uint64_t bitsThrough(uint64_t word, uint64_t stop) { return word & ((stop << 1) - 1); }

// The varint at the start of `word` (eight bytes as they lie in memory, little-endian) when it
// takes at most eight bytes, with its length in `length`; `length` is 0 for a longer one.
inline uint64_t decodeShortVarint(uint64_t word, unsigned& length) {
    const uint64_t stops = stopBits(word);
    if (!stops) {
        length = 0;
        return 0;
    }
    const uint64_t stop = stops & (0 - stops);
    length = (static_cast<unsigned>(std::countr_zero(stop)) >> 3) + 1;
    return packGroups(bitsThrough(word, stop));
}

inline uint64_t peekShortVarint(const uint8_t* in, unsigned& length) {
    return decodeShortVarint(loadLittleEndian64(in), length);
}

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
// the position and output pointer so that they stay in registers. `Allocated`: the output already
// holds the whole declared length and its slack, so no token needs room made for it.
template <bool Allocated>
void Decompressor::decodeFast(const uint8_t*& input, const uint8_t* end) {
    constexpr std::ptrdiff_t Margin = 32;  // two longest varints plus a 16-byte literal
    const uint64_t size = declared_;
    const uint8_t* in = input;
    uint64_t written = written_;
    char* out = output_.data();
    uint64_t capacity = output_.size();  // includes the slack
    auto ensure = [&](uint64_t length) {
        if (!Allocated && written + length + Slack > capacity) {
            written_ = written;
            makeRoom(written + length);
            out = output_.data();
            capacity = output_.size();
        }
    };
    while (written < size && end - in >= Margin) {
        // The quick form takes a literal run of up to 63 bytes (a one-byte token) and a
        // back-reference of a token of up to four bytes (distances below 2^24) and, when its
        // length has a varint of its own, one of up to two bytes, both in one branch-free pass: a
        // literal is a back-reference of length 0 after its bytes, a back-reference a literal of
        // length 0. Where the next token starts is worked out from the stop bits and the first
        // byte alone, so that the next token need not wait for this one's values.
        const uint64_t low8 = loadLittleEndian64(in);
        const uint64_t stops = stopBits(low8);
        // All ones for a back-reference whose length has a varint of its own (bits 0-3 zero).
        const uint64_t extended = uint64_t{0} - static_cast<uint64_t>((low8 & 15) == 0);
        // The lowest bit left is the stop that ends the token, or its length varint.
        const uint64_t ends = stops & ((stops - 1) | ~extended);
        const uint64_t firstStop = stops & (0 - stops);  // 0 when the token is longer than 8 bytes
        const uint64_t lastStop = ends & (0 - ends);
        const uint64_t literal = uint64_t{0} - (low8 & 1);  // all ones for a literal run
        const uint64_t literalLength = ((low8 & 0x7F) >> 1) & literal;
        // A literal run reaching past the input, like a longer varint, goes the general way.
        if (__builtin_expect(firstStop <= (0x80000000u >> (literal & 24)) && lastStop - 1 < firstStop << 16 &&
                                 literalLength < static_cast<uint64_t>(end - in),
                             1)) {
            const unsigned varintBytes = (static_cast<unsigned>(std::countr_zero(lastStop)) + 1) >> 3;
            const uint64_t room = size - written;
            const unsigned firstBit = static_cast<unsigned>(std::countr_zero(firstStop));
            // The token's groups, as packGroups does for four bytes.
            uint32_t token = static_cast<uint32_t>(bitsThrough(low8, firstStop)) & 0x7F7F7F7Fu;
            token = (token & 0x007F007Fu) | ((token >> 1) & 0x3F803F80u);
            token = (token & 0x3FFFu) | ((token >> 2) & 0x0FFFC000u);
            // Zero unless the length has a varint of its own, in which case bits 1-3 are.
            const uint64_t extraBytes = bitsThrough(low8, lastStop) >> firstBit >> 1;
            const uint64_t extra = (extraBytes & 0x7F) | ((extraBytes >> 1) & 0x3F80);
            const uint64_t matchLength = ((((low8 >> 1) & 7) | extra) + 4) & ~literal;
            const uint64_t distance = (token >> 4) & ~literal;
            if (distance > written || literalLength + matchLength > room) throwMalformed();
            ensure(literalLength + matchLength);
            const uint8_t* bytes = in + varintBytes;
            in = bytes + literalLength;
            char* dst = out + written;
            // Within the margin of input and the output's slack; a back-reference writes over it.
            std::memcpy(dst, bytes, 16);
            if (__builtin_expect(literalLength > 16, 0)) std::memcpy(dst + 16, bytes + 16, literalLength - 16);
            dst += literalLength;
            written += literalLength + matchLength;
            if (__builtin_expect(distance >= 16 || literal, 1)) {
                // 16-byte blocks, each reading bytes finished before it; the first two always, so
                // that most matches take no loop (may run 31 bytes over, into the slack). After a
                // literal run the source is the destination: nothing changes.
                const char* src = dst - distance;
                std::memcpy(dst, src, 16);
                std::memcpy(dst + 16, src + 16, 16);
                for (uint64_t i = 32; i < matchLength; i += 16) std::memcpy(dst + i, src + i, 16);
            } else if (distance >= 8 && matchLength <= 16) {
                // A short match close by: two word copies, each reading finished bytes.
                std::memcpy(dst, dst - distance, 8);
                std::memcpy(dst + 8, dst + 8 - distance, 8);
            } else {
                written_ = written - matchLength;
                copyBackReference(distance, matchLength);
            }
            continue;
        }
        // Any other token, in general.
        const uint64_t high8 = loadLittleEndian64(in + 8);
        unsigned tokenLength;
        uint64_t token = decodeShortVarint(low8, tokenLength);
        uint64_t following = 0;  // the eight bytes after the token
        if (__builtin_expect(tokenLength != 0, 1)) {
            in += tokenLength;
            following = tokenLength == 8 ? high8 : (low8 >> (8 * tokenLength)) | (high8 << (64 - 8 * tokenLength));
        } else {
            token = readVarintUnchecked(in);
            following = loadLittleEndian64(in);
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
            if (value <= 16) std::memcpy(out + written, in, 16);  // within the margin of input and the output's slack
            else std::memcpy(out + written, in, value);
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
            if (output_.empty()) makeRoom(1);  // the whole output at once when it is modest
            if (output_.size() >= size + Slack) decodeFast<true>(in, end);
            else decodeFast<false>(in, end);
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
            case Phase::Header: break;  // not reached: the header is read above
        }
    }
}

std::string decompress(std::string_view message, uint64_t maximum) {
    Decompressor decoder(maximum);
    if (!decoder.feed(message)) throw MalformedDataError();
    return decoder.takeOutput();
}

}  // namespace velloran
