#include "output/FramePng.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "persistence/ByteMatch.h"

namespace velloran {

namespace {

// The fast encoder's choices, gathered here.
//   Input is deflated in blocks of this many bytes, each with its own Huffman code, so the code
//   follows the picture as it changes from top to bottom.
constexpr std::size_t BlockBytes = 256 * 1024;
//   The only distances matches are looked for at, a byte back (runs of a byte) and a pixel back
//   (runs of a colour), and the shortest repeat worth a match at each: shorter ones cost about
//   what their literals would and take time. Repeats of the row above were tried too: on
//   rendered frames they made files larger (a short one stands in the way of a longer run
//   starting a little later) and encoding slower. Chosen on the showcase frames.
constexpr std::size_t MatchDistances[2] = {1, 3};
constexpr std::size_t MinMatch[2] = {8, 6};
constexpr std::size_t ShortestMatch = 6;
//   The matcher looks for repeats starting at this many positions at a time, with twice as many
//   bytes of look-ahead (one 64-bit mask per distance).
constexpr std::size_t ScanStep = 32;
//   Longest match deflate can say.
constexpr std::size_t MaxMatch = 258;
//   Longest Huffman code for literals, lengths and distances, and for the code-length code.
constexpr int MaxCodeBits = 15;
constexpr int MaxCodeLengthBits = 7;

constexpr int LiteralLengthSymbols = 286;  // 0-255 bytes, 256 end of block, 257-285 match lengths
constexpr int DistanceSymbols = 30;
constexpr int CodeLengthSymbols = 19;
constexpr int EndOfBlock = 256;

// ---------------------------------------------------------------------------------------------
// Adler-32

// The zlib stream's checksum, continued from `adler` over `size` bytes. Sixteen bytes at a time:
// the plain sum through a sum of absolute differences against zero, the sum weighted by each
// byte's distance from the end of the sixteen through a multiply-add, taken modulo 65521 once
// per 5536 bytes, before any 32-bit lane can overflow.
uint32_t adler32Of(const uint8_t* p, std::size_t size, uint32_t adler) {
    constexpr uint32_t Modulus = 65521;
    constexpr std::size_t Span = 5536;  // a multiple of 16 under zlib's 5552
    uint64_t a = adler & 0xffff, b = adler >> 16;
    while (size > 0) {
        std::size_t span = std::min(size, Span);
        size -= span;
#if defined(__SSE2__)
        const std::size_t chunks = span / 16;
        if (chunks > 0) {
            const __m128i zero = _mm_setzero_si128();
            const __m128i firstWeights = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
            const __m128i lastWeights = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
            __m128i sums = zero, weighted = zero, sumsBefore = zero;
            for (std::size_t c = 0; c < chunks; ++c, p += 16) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                sumsBefore = _mm_add_epi32(sumsBefore, sums);
                sums = _mm_add_epi32(sums, _mm_sad_epu8(bytes, zero));
                weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), firstWeights));
                weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), lastWeights));
            }
            auto total = [](__m128i lanes) {
                alignas(16) uint32_t values[4];
                _mm_store_si128(reinterpret_cast<__m128i*>(values), lanes);
                return uint64_t{values[0]} + values[1] + values[2] + values[3];
            };
            b += a * 16 * chunks + 16 * total(sumsBefore) + total(weighted);
            a += total(sums);
            span -= chunks * 16;
        }
#endif
        for (; span > 0; --span) {
            a += *p++;
            b += a;
        }
        a %= Modulus;
        b %= Modulus;
    }
    return static_cast<uint32_t>(b << 16 | a);
}

// ---------------------------------------------------------------------------------------------
// Row filters

// The colours of two RGBA pixels, as the six low bytes of a word.
inline uint64_t coloursOfTwoPixels(uint64_t rgbaPair) {
    return (rgbaPair & 0xffffffu) | ((rgbaPair >> 8) & 0xffffff000000u);
}

// The image data as PNG stores it: rows top first, each led by its filter type. The top row uses
// Sub (difference to the pixel on the left), every other row Up (difference to the pixel above):
// both are a subtraction per byte, and on rendered pictures, which are mostly smooth, they leave
// small numbers and long runs of zeros. RGBA input (`channels` 4) is subtracted as it stands and
// only the differences' colours are kept, two pixels to a word, so no RGB copy of a row is made.
//
// The rows are filtered as the compressor asks for them, a block at a time, into a buffer that
// holds one block: each encoder thread keeps a block's worth of scratch memory, not a whole
// filtered picture written out to memory and read back. The Adler-32 of the stream is taken row
// by row while the row is at hand.
class FilteredRows {
public:
    // Bytes kept before each block, for matches that reach back into the block before.
    static constexpr std::size_t Lookback = 8;

    FilteredRows(const uint8_t* rows, int width, int height, int channels, std::vector<uint8_t>& buffer)
        : rows_(rows),
          width_(width),
          height_(height),
          channels_(channels),
          rowBytes_(static_cast<std::size_t>(width) * 3),
          buffer_(buffer) {}

    // Bytes of the whole filtered stream.
    std::size_t size() const { return (rowBytes_ + 1) * static_cast<std::size_t>(height_); }

    // Bytes [begin, end) of the stream, with the Lookback bytes before `begin` readable where the
    // stream has them. Blocks are taken in order, each starting where the one before ended; the
    // pointer holds until the next call.
    const uint8_t* block(std::size_t begin, std::size_t end) {
        // Keep the lookback and what was filtered past the last block (less than a row).
        if (begin > base_)
            std::memmove(buffer_.data(), buffer_.data() + (begin - base_), Lookback + (filledEnd_ - begin));
        base_ = begin;
        // Room for the block, a row filtered past its end, and the RGBA filter's spare word.
        const std::size_t room = Lookback + (end - begin) + rowBytes_ + 1 + 8;
        if (buffer_.size() < room) buffer_.resize(room);
        while (filledEnd_ < end) {
            filterRow(nextRow_++, buffer_.data() + Lookback + (filledEnd_ - base_));
            filledEnd_ += rowBytes_ + 1;
        }
        return buffer_.data() + Lookback;
    }

    // The Adler-32 of the stream as far as it was filtered.
    uint32_t adler() const { return adler_; }

private:
    // Picture row `y` as given (the top row is the last in memory).
    const uint8_t* sourceRow(int y) const {
        return rows_ + static_cast<std::size_t>(height_ - 1 - y) * static_cast<std::size_t>(width_) *
                           static_cast<std::size_t>(channels_);
    }

    // Filters row `y` with its filter type into `out`, which needs 8 bytes of room past the row.
    // The members are read into locals first: the byte stores could alias them for the compiler.
    void filterRow(int y, uint8_t* out) {
        using Bytes16 = uint8_t __attribute__((vector_size(16)));
        const std::size_t pixels = static_cast<std::size_t>(width_);
        const std::size_t rowBytes = rowBytes_;
        const int channels = channels_;
        const uint8_t* row = sourceRow(y);
        uint8_t* filtered = out + 1;
        if (y == 0) {
            out[0] = 1;
            const std::size_t step = static_cast<std::size_t>(channels);
            for (std::size_t x = 0; x < pixels; ++x)
                for (std::size_t c = 0; c < 3; ++c)
                    filtered[3 * x + c] =
                        static_cast<uint8_t>(row[step * x + c] - (x > 0 ? row[step * (x - 1) + c] : 0));
        } else {
            out[0] = 2;
            const uint8_t* above = sourceRow(y - 1);
            if (channels == 3) {
                std::size_t i = 0;
                for (; i + 16 <= rowBytes; i += 16) {
                    Bytes16 here, up;
                    std::memcpy(&here, row + i, 16);
                    std::memcpy(&up, above + i, 16);
                    here -= up;
                    std::memcpy(filtered + i, &here, 16);
                }
                for (; i < rowBytes; ++i) filtered[i] = static_cast<uint8_t>(row[i] - above[i]);
            } else {
                // Four pixels at a time: their 12 colour bytes go out as two overlapping words.
                std::size_t x = 0;
                for (; std::endian::native == std::endian::little && x + 4 <= pixels; x += 4) {
                    Bytes16 here, up;
                    std::memcpy(&here, row + 4 * x, 16);
                    std::memcpy(&up, above + 4 * x, 16);
                    here -= up;
                    uint64_t halves[2];
                    std::memcpy(halves, &here, 16);
                    const uint64_t low = coloursOfTwoPixels(halves[0]);
                    const uint64_t high = coloursOfTwoPixels(halves[1]);
                    std::memcpy(filtered + 3 * x, &low, 8);
                    std::memcpy(filtered + 3 * x + 6, &high, 8);
                }
                for (; x < pixels; ++x)
                    for (std::size_t c = 0; c < 3; ++c)
                        filtered[3 * x + c] = static_cast<uint8_t>(row[4 * x + c] - above[4 * x + c]);
            }
        }
        adler_ = adler32Of(out, rowBytes + 1, adler_);
    }

    const uint8_t* rows_;
    int width_;
    int height_;
    int channels_;
    std::size_t rowBytes_;
    std::vector<uint8_t>& buffer_;
    std::size_t base_ = 0;       // stream offset of the byte at buffer_[Lookback]
    std::size_t filledEnd_ = 0;  // stream offset past the last byte filtered
    int nextRow_ = 0;
    uint32_t adler_ = 1;
};

// A stream already in memory, given block by block as FilteredRows gives its blocks.
class StreamInMemory {
public:
    explicit StreamInMemory(std::span<const uint8_t> data)
        : data_(data), adler_(adler32Of(data.data(), data.size(), 1)) {}
    std::size_t size() const { return data_.size(); }
    const uint8_t* block(std::size_t begin, std::size_t) const { return data_.data() + begin; }
    uint32_t adler() const { return adler_; }

private:
    std::span<const uint8_t> data_;
    uint32_t adler_;
};

// ---------------------------------------------------------------------------------------------
// Deflate tables

struct SymbolExtra {
    uint16_t symbol;
    uint8_t extraBits;
    uint16_t extraValue;
};

// Match length (3-258) to its length symbol and extra bits.
constexpr std::array<SymbolExtra, MaxMatch + 1> makeLengthTable() {
    constexpr uint16_t base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                   31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    constexpr uint8_t extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                   2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    std::array<SymbolExtra, MaxMatch + 1> table{};
    for (int code = 0; code < 29; ++code) {
        const int last = code == 28 ? 258 : (code == 27 ? 257 : base[code + 1] - 1);
        for (int length = base[code]; length <= last; ++length)
            table[length] = {static_cast<uint16_t>(257 + code), extra[code],
                             static_cast<uint16_t>(length - base[code])};
    }
    return table;
}
constexpr std::array<SymbolExtra, MaxMatch + 1> LengthTable = makeLengthTable();

constexpr uint8_t extraBitsOfSymbol(int symbol) {
    if (symbol < 265 || symbol == 285) return 0;
    return static_cast<uint8_t>((symbol - 261) / 4);
}

// Distance (1-32768) to its distance symbol and extra bits.
SymbolExtra distanceCode(uint32_t distance) {
    if (distance <= 4) return {static_cast<uint16_t>(distance - 1), 0, 0};
    const uint32_t d = distance - 1;
    const int top = std::bit_width(d) - 1;  // >= 2
    const int extra = top - 1;
    return {static_cast<uint16_t>(2 * top + ((d >> extra) & 1)), static_cast<uint8_t>(extra),
            static_cast<uint16_t>(d & ((1u << extra) - 1))};
}

constexpr uint8_t extraBitsOfDistanceSymbol(int symbol) {
    return symbol < 4 ? 0 : static_cast<uint8_t>(symbol / 2 - 1);
}

// ---------------------------------------------------------------------------------------------
// Huffman codes

// Code lengths for `count` symbols of the given frequencies, none longer than `maxBits`. At least
// two symbols get a code, so every code is complete, as strict decoders require.
void buildCodeLengths(const uint32_t* frequencies, int count, int maxBits, uint8_t* lengths) {
    std::array<uint32_t, LiteralLengthSymbols> weights{};
    std::copy(frequencies, frequencies + count, weights.begin());
    int used =
        static_cast<int>(std::count_if(weights.begin(), weights.begin() + count, [](uint32_t w) { return w > 0; }));
    for (int s = 0; s < count && used < 2; ++s)
        if (weights[s] == 0) weights[s] = 1, ++used;

    struct Node {
        uint64_t weight;
        int parent;
    };
    std::array<Node, 2 * LiteralLengthSymbols> nodes;
    std::array<int, LiteralLengthSymbols> leaves;  // symbol of each leaf, by rising weight
    // Leaves sorted as single numbers, the weight above the symbol: by weight, then by symbol.
    constexpr int SymbolBits = 9;
    static_assert(LiteralLengthSymbols <= 1 << SymbolBits);
    std::array<uint64_t, LiteralLengthSymbols> keys;
    for (;;) {
        int leafCount = 0;
        for (int s = 0; s < count; ++s)
            if (weights[s] > 0) keys[leafCount++] = uint64_t{weights[s]} << SymbolBits | static_cast<uint64_t>(s);
        std::sort(keys.begin(), keys.begin() + leafCount);
        for (int i = 0; i < leafCount; ++i) {
            leaves[i] = static_cast<int>(keys[i] & ((1u << SymbolBits) - 1));
            nodes[i] = {keys[i] >> SymbolBits, -1};
        }
        // Two queues: the sorted leaves and the inner nodes, which are made in rising weight.
        int nextLeaf = 0, nextInner = leafCount, made = leafCount;
        auto takeLightest = [&]() {
            if (nextLeaf < leafCount && (nextInner == made || nodes[nextLeaf].weight <= nodes[nextInner].weight))
                return nextLeaf++;
            return nextInner++;
        };
        for (int joins = 0; joins < leafCount - 1; ++joins) {
            const int a = takeLightest();
            const int b = takeLightest();
            nodes[made] = {nodes[a].weight + nodes[b].weight, -1};
            nodes[a].parent = nodes[b].parent = made;
            ++made;
        }
        // Depths from the root down: a parent is always made after its children.
        std::array<int, 2 * LiteralLengthSymbols> depth{};
        depth[made - 1] = 0;
        int deepest = 0;
        for (int n = made - 2; n >= 0; --n) {
            depth[n] = depth[nodes[n].parent] + 1;
            if (n < leafCount) deepest = std::max(deepest, depth[n]);
        }
        if (deepest <= maxBits) {
            std::fill(lengths, lengths + count, 0);
            for (int i = 0; i < leafCount; ++i) lengths[leaves[i]] = static_cast<uint8_t>(depth[i]);
            return;
        }
        // Too deep: flatten the weights and build again; a few rounds at most.
        for (int s = 0; s < count; ++s)
            if (weights[s] > 0) weights[s] = (weights[s] + 1) / 2;
    }
}

// A code as the bit writer sends it: bits reversed (deflate sends Huffman codes from their top
// bit, the writer fills bytes from their low bit), with the length beside it.
struct Code {
    uint16_t bits;
    uint8_t length;
};

void canonicalCodes(const uint8_t* lengths, int count, Code* codes) {
    std::array<uint16_t, MaxCodeBits + 2> perLength{};
    for (int s = 0; s < count; ++s) ++perLength[lengths[s]];
    perLength[0] = 0;
    std::array<uint16_t, MaxCodeBits + 2> next{};
    uint32_t code = 0;
    for (int bits = 1; bits <= MaxCodeBits; ++bits) {
        code = (code + perLength[bits - 1]) << 1;
        next[bits] = static_cast<uint16_t>(code);
    }
    for (int s = 0; s < count; ++s) {
        const int length = lengths[s];
        if (length == 0) {
            codes[s] = {0, 0};
            continue;
        }
        const uint32_t value = next[length]++;
        uint32_t reversed = 0;
        for (int b = 0; b < length; ++b) reversed |= ((value >> b) & 1u) << (length - 1 - b);
        codes[s] = {static_cast<uint16_t>(reversed), static_cast<uint8_t>(length)};
    }
}

// ---------------------------------------------------------------------------------------------
// Bit writer

// Fills bytes from their low bit through a 64-bit buffer. The output has 8 spare bytes past
// anything written, so a flush always stores a whole word.
class BitWriter {
public:
    explicit BitWriter(uint8_t* out) : out_(out) {}

    // Up to 56 bits may be put between flushes.
    void put(uint64_t bits, int count) {
        buffer_ |= bits << used_;
        used_ += count;
    }
    void flush() {
        std::memcpy(out_, &buffer_, 8);
        out_ += used_ >> 3;
        buffer_ >>= used_ & ~7;
        used_ &= 7;
    }
    void alignToByte() {
        flush();
        if (used_ > 0) {
            ++out_;
            buffer_ = 0;
            used_ = 0;
        }
    }
    void putBytes(const uint8_t* bytes, std::size_t count) {
        alignToByte();
        if (count == 0) return;  // an empty stored block may come with no buffer at all
        std::memcpy(out_, bytes, count);
        out_ += count;
    }
    uint8_t* end() {
        alignToByte();
        return out_;
    }

private:
    uint8_t* out_;
    uint64_t buffer_ = 0;
    int used_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Deflate

// A stretch of literals, then a match (length 0: no match, at the end of a block).
struct Sequence {
    uint32_t literals;
    uint16_t length;
    uint16_t distanceSlot;  // index into MatchDistances
};

struct BlockStats {
    std::array<uint32_t, LiteralLengthSymbols> literalLength{};
    std::array<uint32_t, DistanceSymbols> distance{};
};

// Byte counts of literals in four tables, so that equal bytes in a row do not wait on each
// other's increment; summed into the block's counts at the end.
struct LiteralCounts {
    std::array<std::array<uint32_t, 256>, 4> tables{};

    void add(const uint8_t* p, std::size_t count) {
        std::size_t k = addFours(p, count);
        for (; k < count; ++k) ++tables[0][p[k]];
    }
    // As add, but may read (not count) up to 3 bytes past `count`: no branch for the last few.
    void addOverreading(const uint8_t* p, std::size_t count) {
        const std::size_t k = addFours(p, count);
        tables[0][p[k]] += k < count ? 1u : 0u;
        tables[1][p[k + 1]] += k + 1 < count ? 1u : 0u;
        tables[2][p[k + 2]] += k + 2 < count ? 1u : 0u;
    }
    // As add, for the literals before a match found in the scan's window, where 64 bytes may be
    // read: the first eight counted without a branch (most runs of literals there are short), so
    // the count's loop is not mispredicted for them.
    void addFewOfReadable(const uint8_t* p, std::size_t count) {
        for (std::size_t k = 0; k < 8; ++k) tables[k & 3][p[k]] += k < count ? 1u : 0u;
        if (count > 8) addOverreading(p + 8, count - 8);
    }
    // Counts the whole fours of the first `count` bytes; returns how many bytes that was.
    std::size_t addFours(const uint8_t* p, std::size_t count) {
        std::size_t k = 0;
        for (; k + 4 <= count; k += 4) {
            ++tables[0][p[k]];
            ++tables[1][p[k + 1]];
            ++tables[2][p[k + 2]];
            ++tables[3][p[k + 3]];
        }
        return k;
    }
    void addTo(BlockStats& stats) const {
        for (int b = 0; b < 256; ++b)
            stats.literalLength[b] += tables[0][b] + tables[1][b] + tables[2][b] + tables[3][b];
    }
};

// Bit k set where p[k] == p[k - distance], for k in 0..63.
inline uint64_t equalMask(const uint8_t* p, std::size_t distance) {
#if defined(__SSE2__)
    // Written out for the four parts: as a loop, the compiler keeps it one, with shifts by a count
    // in a register.
    auto part = [&](int k) {
        const __m128i equal = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k)),
                                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k - distance)));
        return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(equal)));
    };
    return part(0) | part(1) << 16 | part(2) << 32 | part(3) << 48;
#else
    uint64_t mask = 0;
    for (int k = 0; k < 64; ++k)
        mask |= static_cast<uint64_t>(p[k] == p[k - static_cast<std::ptrdiff_t>(distance)]) << k;
    return mask;
#endif
}

// Bit k set where bits k to k + N - 1 of `bits` are all set, in about log2(N) steps.
template <std::size_t N>
inline uint64_t runsOfAtLeast(uint64_t bits) {
    if constexpr (N == 1) {
        return bits;
    } else {
        return runsOfAtLeast<N / 2>(bits) & (runsOfAtLeast<N - N / 2>(bits) >> (N / 2));
    }
}

// Bit k set where a match of at least `Min` bytes starts, for k below ScanStep, from equalMask.
template <std::size_t Min>
inline uint64_t matchStarts(uint64_t equal) {
    static_assert(Min >= 1 && Min <= 64 - ScanStep + 1);
    return runsOfAtLeast<Min>(equal) & ((uint64_t{1} << ScanStep) - 1);
}

// Finds the matches of one block: runs of a byte (distance 1), of a pixel (distance 3) and
// no hash tables; fills the symbol counts.
// ScanStep positions are tried at a time: most of a picture has no such repeat, and there the
// scan only counts the bytes.
// `data` holds the block's `end` bytes; the 3 bytes before it are readable unless `streamStart`.
// Inlined into both kinds of fastDeflate (as into the single one before there were two): kept
// apart, it and writeDynamicBlock cost some 3 % of the encoder's speed.
[[gnu::always_inline]] inline void findMatches(const uint8_t* data, std::size_t end, bool streamStart,
                                               std::vector<Sequence>& sequences, BlockStats& stats) {
    sequences.clear();
    LiteralCounts literals;
    uint16_t distanceSymbols[2];
    for (int slot = 0; slot < 2; ++slot)
        distanceSymbols[slot] = distanceCode(static_cast<uint32_t>(MatchDistances[slot])).symbol;
    std::size_t i = 0;
    std::size_t literalsFrom = 0;
    const std::size_t before = streamStart ? 0 : 3;  // readable bytes before the block
    if (streamStart) {
        // The scan reads 3 bytes back: the stream's first 3 are literals.
        i = std::min<std::size_t>(3, end);
        literals.add(data, i);
    }
    auto takeMatch = [&](std::size_t length, int slot) {
        sequences.push_back(
            {static_cast<uint32_t>(i - literalsFrom), static_cast<uint16_t>(length), static_cast<uint16_t>(slot)});
        ++stats.literalLength[LengthTable[length].symbol];
        ++stats.distance[distanceSymbols[slot]];
        i += length;
        literalsFrom = i;
    };
    while (i + 2 * ScanStep <= end) {
        const uint8_t* p = data + i;
        const uint64_t byteRuns = equalMask(p, 1);
        const uint64_t pixelRuns = equalMask(p, 3);
        const uint64_t starts = matchStarts<MinMatch[0]>(byteRuns) | matchStarts<MinMatch[1]>(pixelRuns);
        if (starts == 0) {
            literals.add(p, ScanStep);
            i += ScanStep;
            continue;
        }
        const int at = std::countr_zero(starts);
        literals.addFewOfReadable(p, static_cast<std::size_t>(at));
        i += static_cast<std::size_t>(at);
        // The longest of the repeats that start here, as far as the masks tell; only one that
        // lasts to their end is followed further.
        const std::size_t runs[] = {static_cast<std::size_t>(std::countr_one(byteRuns >> at)),
                                    static_cast<std::size_t>(std::countr_one(pixelRuns >> at))};
        const int best = runs[1] > runs[0] ? 1 : 0;
        std::size_t length = runs[best];
        if (length == 64 - static_cast<std::size_t>(at)) {
            const std::size_t limit = std::min(MaxMatch, end - i);
            length += matchLength(data + i + length - MatchDistances[best], data + i + length, data + i + limit);
        }
        takeMatch(length, best);
    }
    // The last few bytes of the block, one position at a time.
    while (i + ShortestMatch <= end) {
        const uint8_t* p = data + i;
        const std::size_t limit = std::min(MaxMatch, end - i);
        std::size_t bestLength = 0;
        int bestSlot = 0;
        for (int slot = 0; slot < 2; ++slot) {
            const std::size_t distance = MatchDistances[slot];
            if (distance > i + before) continue;
            const std::size_t length = matchLength(p - distance, p, p + limit);
            if (length >= MinMatch[slot] && length > bestLength) bestLength = length, bestSlot = slot;
        }
        if (bestLength > 0) {
            takeMatch(bestLength, bestSlot);
        } else {
            literals.add(p, 1);
            ++i;
        }
    }
    literals.add(data + i, end - i);
    literals.addTo(stats);
    sequences.push_back({static_cast<uint32_t>(end - literalsFrom), 0, 0});
    ++stats.literalLength[EndOfBlock];
}

// The code-length code's view of the literal/length and distance code lengths: runs of zeros
// and repeats shortened with symbols 16, 17 and 18.
struct CodeLengthToken {
    uint8_t symbol;
    uint8_t extra;
};

std::size_t runLengthCode(const uint8_t* lengths, int count, CodeLengthToken* tokens) {
    std::size_t n = 0;
    int i = 0;
    while (i < count) {
        const uint8_t value = lengths[i];
        int run = 1;
        while (i + run < count && lengths[i + run] == value) ++run;
        i += run;
        if (value == 0) {
            while (run >= 11) {
                const int take = std::min(run, 138);
                tokens[n++] = {18, static_cast<uint8_t>(take - 11)};
                run -= take;
            }
            if (run >= 3) {
                tokens[n++] = {17, static_cast<uint8_t>(run - 3)};
                run = 0;
            }
        } else {
            tokens[n++] = {value, 0};
            --run;
            while (run >= 3) {
                const int take = std::min(run, 6);
                tokens[n++] = {16, static_cast<uint8_t>(take - 3)};
                run -= take;
            }
        }
        while (run-- > 0) tokens[n++] = {value, 0};
    }
    return n;
}

constexpr uint8_t CodeLengthOrder[CodeLengthSymbols] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                        11, 4,  12, 3, 13, 2, 14, 1, 15};
constexpr uint8_t CodeLengthExtraBits[CodeLengthSymbols] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};

// One block's dynamic Huffman codes and its header, ready to be costed and written.
struct DynamicCodes {
    std::array<uint8_t, LiteralLengthSymbols + DistanceSymbols> lengths{};
    std::array<Code, LiteralLengthSymbols> literalLength{};
    std::array<Code, DistanceSymbols> distance{};
    std::array<uint8_t, CodeLengthSymbols> codeLengthLengths{};
    std::array<Code, CodeLengthSymbols> codeLength{};
    std::array<CodeLengthToken, LiteralLengthSymbols + DistanceSymbols> tokens{};
    std::size_t tokenCount = 0;
    int literalLengthCount = 257;
    int distanceCount = 1;
    int codeLengthCount = 4;

    explicit DynamicCodes(const BlockStats& stats) {
        uint8_t* distanceLengths = lengths.data() + LiteralLengthSymbols;
        buildCodeLengths(stats.literalLength.data(), LiteralLengthSymbols, MaxCodeBits, lengths.data());
        buildCodeLengths(stats.distance.data(), DistanceSymbols, MaxCodeBits, distanceLengths);
        canonicalCodes(lengths.data(), LiteralLengthSymbols, literalLength.data());
        canonicalCodes(distanceLengths, DistanceSymbols, distance.data());
        for (int s = LiteralLengthSymbols; s > 257; --s)
            if (lengths[s - 1] != 0) {
                literalLengthCount = s;
                break;
            }
        for (int s = DistanceSymbols; s > 1; --s)
            if (distanceLengths[s - 1] != 0) {
                distanceCount = s;
                break;
            }
        // The two length lists go through the code-length code as one sequence.
        std::array<uint8_t, LiteralLengthSymbols + DistanceSymbols> sent{};
        std::copy(lengths.begin(), lengths.begin() + literalLengthCount, sent.begin());
        std::copy(distanceLengths, distanceLengths + distanceCount, sent.begin() + literalLengthCount);
        tokenCount = runLengthCode(sent.data(), literalLengthCount + distanceCount, tokens.data());
        std::array<uint32_t, CodeLengthSymbols> frequencies{};
        for (std::size_t t = 0; t < tokenCount; ++t) ++frequencies[tokens[t].symbol];
        buildCodeLengths(frequencies.data(), CodeLengthSymbols, MaxCodeLengthBits, codeLengthLengths.data());
        canonicalCodes(codeLengthLengths.data(), CodeLengthSymbols, codeLength.data());
        for (int k = CodeLengthSymbols; k > 4; --k)
            if (codeLengthLengths[CodeLengthOrder[k - 1]] != 0) {
                codeLengthCount = k;
                break;
            }
    }

    // Bits of the block: header, codes and data.
    uint64_t cost(const BlockStats& stats) const {
        uint64_t bits = 3 + 5 + 5 + 4 + 3 * static_cast<uint64_t>(codeLengthCount);
        for (std::size_t t = 0; t < tokenCount; ++t)
            bits += codeLength[tokens[t].symbol].length + CodeLengthExtraBits[tokens[t].symbol];
        for (int s = 0; s < LiteralLengthSymbols; ++s)
            bits += static_cast<uint64_t>(stats.literalLength[s]) * (literalLength[s].length + extraBitsOfSymbol(s));
        for (int s = 0; s < DistanceSymbols; ++s)
            bits += static_cast<uint64_t>(stats.distance[s]) * (distance[s].length + extraBitsOfDistanceSymbol(s));
        return bits;
    }

    void writeHeader(BitWriter& out, bool last) const {
        out.put((last ? 1u : 0u) | (2u << 1), 3);
        out.put(static_cast<uint64_t>(literalLengthCount - 257), 5);
        out.put(static_cast<uint64_t>(distanceCount - 1), 5);
        out.put(static_cast<uint64_t>(codeLengthCount - 4), 4);
        out.flush();
        for (int k = 0; k < codeLengthCount; ++k) {
            out.put(codeLengthLengths[CodeLengthOrder[k]], 3);
            out.flush();
        }
        for (std::size_t t = 0; t < tokenCount; ++t) {
            const CodeLengthToken token = tokens[t];
            out.put(codeLength[token.symbol].bits, codeLength[token.symbol].length);
            out.put(token.extra, CodeLengthExtraBits[token.symbol]);
            out.flush();
        }
    }
};

void writeStoredBlocks(BitWriter& out, const uint8_t* data, std::size_t size, bool last) {
    std::size_t done = 0;
    do {
        const std::size_t take = std::min<std::size_t>(size - done, 65535);
        const bool final = last && done + take == size;
        out.put(final ? 1u : 0u, 3);
        out.alignToByte();
        const uint8_t lengths[4] = {static_cast<uint8_t>(take), static_cast<uint8_t>(take >> 8),
                                    static_cast<uint8_t>(~take), static_cast<uint8_t>(~take >> 8)};
        out.putBytes(lengths, 4);
        out.putBytes(data + done, take);
        done += take;
    } while (done < size);
}

uint64_t storedCost(std::size_t size) { return (static_cast<uint64_t>(size) + 5 * (size / 65535 + 1)) * 8 + 7; }

// A Huffman code and the extra bits after it, joined, as the bit writer puts them.
struct JoinedCode {
    uint32_t bits;
    uint32_t count;
};

[[gnu::always_inline]] inline void writeDynamicBlock(BitWriter& out, const uint8_t* data,
                                                     const std::vector<Sequence>& sequences, const DynamicCodes& codes,
                                                     bool last) {
    codes.writeHeader(out, last);
    // Literal codes with their lengths in one word, for one load per byte.
    std::array<uint32_t, 256> literalCode;
    for (int s = 0; s < 256; ++s)
        literalCode[s] = codes.literalLength[s].bits | (uint32_t{codes.literalLength[s].length} << 16);
    std::array<JoinedCode, MaxMatch + 1> lengthCode;
    for (std::size_t length = 3; length <= MaxMatch; ++length) {
        const SymbolExtra symbol = LengthTable[length];
        const Code code = codes.literalLength[symbol.symbol];
        lengthCode[length] = {code.bits | uint32_t{symbol.extraValue} << code.length,
                              uint32_t{code.length} + symbol.extraBits};
    }
    std::array<JoinedCode, 2> distanceCodes{};
    for (int slot = 0; slot < 2; ++slot) {
        const SymbolExtra symbol = distanceCode(static_cast<uint32_t>(MatchDistances[slot]));
        const Code code = codes.distance[symbol.symbol];
        distanceCodes[slot] = {code.bits | uint32_t{symbol.extraValue} << code.length,
                               uint32_t{code.length} + symbol.extraBits};
    }
    const uint8_t* p = data;
    for (const Sequence& sequence : sequences) {
        const uint8_t* literalsEnd = p + sequence.literals;
        if (sequence.length == 0) {
            // The block's last literals: nothing may be read past them.
            for (; p + 3 <= literalsEnd; p += 3) {
                const uint32_t a = literalCode[p[0]], b = literalCode[p[1]], c = literalCode[p[2]];
                out.put(a & 0xffff, static_cast<int>(a >> 16));
                out.put(b & 0xffff, static_cast<int>(b >> 16));
                out.put(c & 0xffff, static_cast<int>(c >> 16));
                out.flush();
            }
            for (; p < literalsEnd; ++p) {
                const uint32_t a = literalCode[*p];
                out.put(a & 0xffff, static_cast<int>(a >> 16));
            }
            out.flush();
            break;
        }
        // Three codes of at most 15 bits fit between flushes. A match follows, of 3 bytes at
        // least, so the last three may be read past the literals and left out without a branch.
        for (; p < literalsEnd; p += 3) {
            const std::ptrdiff_t left = literalsEnd - p;
            const uint32_t a = literalCode[p[0]];
            const uint32_t b = left > 1 ? literalCode[p[1]] : 0;
            const uint32_t c = left > 2 ? literalCode[p[2]] : 0;
            out.put(a & 0xffff, static_cast<int>(a >> 16));
            out.put(b & 0xffff, static_cast<int>(b >> 16));
            out.put(c & 0xffff, static_cast<int>(c >> 16));
            out.flush();
        }
        p = literalsEnd;
        const JoinedCode length = lengthCode[sequence.length];
        const JoinedCode distance = distanceCodes[sequence.distanceSlot];
        out.put(length.bits, static_cast<int>(length.count));
        out.put(distance.bits, static_cast<int>(distance.count));
        out.flush();
        p += sequence.length;
    }
    const Code end = codes.literalLength[EndOfBlock];
    out.put(end.bits, end.length);
    out.flush();
}

// Most bytes the fast deflate stream of `size` bytes can take, with the bit writer's spare word.
std::size_t deflateBound(std::size_t size) { return size + 5 * (size / 65535 + 2) * (size / BlockBytes + 1) + 64; }

// A zlib stream of what `stream` gives (FilteredRows or StreamInMemory): per block, a dynamic
// Huffman block, or stored bytes where coding would not make it smaller (noise). Returns the end of
// what it wrote.
template <typename Stream>
uint8_t* fastDeflate(Stream& stream, std::vector<Sequence>& sequences, uint8_t* out) {
    out[0] = 0x78;  // deflate, 32 KB window
    out[1] = 0x01;  // fastest, no preset dictionary; 0x7801 is a multiple of 31
    BitWriter writer(out + 2);
    sequences.reserve(BlockBytes / ShortestMatch + 1);
    const std::size_t size = stream.size();
    std::size_t begin = 0;
    do {
        const std::size_t end = std::min(size, begin + BlockBytes);
        const bool last = end == size;
        const uint8_t* block = stream.block(begin, end);
        BlockStats stats;
        findMatches(block, end - begin, begin == 0, sequences, stats);
        const DynamicCodes codes(stats);
        if (codes.cost(stats) < storedCost(end - begin)) writeDynamicBlock(writer, block, sequences, codes, last);
        else writeStoredBlocks(writer, block, end - begin, last);
        begin = end;
    } while (begin < size);
    const uint32_t adler = stream.adler();
    uint8_t* end = writer.end();
    for (int shift = 24; shift >= 0; shift -= 8) *end++ = static_cast<uint8_t>(adler >> shift);
    return end;
}

// ---------------------------------------------------------------------------------------------
// PNG file

uint8_t* putBigEndian(uint8_t* out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) *out++ = static_cast<uint8_t>(value >> shift);
    return out;
}

// A chunk whose `size` bytes of data are already in place after its length and type: fills in
// those and the CRC after the data. Returns the end of the chunk.
uint8_t* finishChunk(uint8_t* chunk, const char* type, std::size_t size) {
    putBigEndian(chunk, static_cast<uint32_t>(size));
    std::memcpy(chunk + 4, type, 4);
    const uLong crc = crc32(0L, chunk + 4, static_cast<uInt>(size + 4));
    return putBigEndian(chunk + 8 + size, static_cast<uint32_t>(crc));
}

// Bytes of a file before the IDAT chunk's data, and after it.
constexpr std::size_t Signature = 8, ChunkFrame = 12, HeaderData = 13;
constexpr std::size_t BeforeImageData = Signature + ChunkFrame + HeaderData + 8;
constexpr std::size_t AfterImageData = 4 + ChunkFrame;

// Per-thread scratch memory, kept from frame to frame: the encoder runs on a few worker threads
// and each frame needs the same large buffers again.
struct Scratch {
    std::vector<uint8_t> filtered;  // a block of filtered rows (FilteredRows)
    std::vector<Sequence> sequences;
};

}  // namespace

std::vector<uint8_t> deflateFrameData(std::span<const uint8_t> data) {
    std::vector<uint8_t> packed(deflateBound(data.size()));
    std::vector<Sequence> sequences;
    StreamInMemory stream(data);
    const uint8_t* end = fastDeflate(stream, sequences, packed.data());
    packed.resize(static_cast<std::size_t>(end - packed.data()));
    return packed;
}

std::span<const uint8_t> encodeFramePngInto(std::vector<uint8_t>& buffer, std::span<const uint8_t> rows, int width,
                                            int height, int level, int channels) {
    if (channels != 3 && channels != 4) throw std::invalid_argument("frame pixels are neither RGB nor RGBA");
    if (width <= 0 || height <= 0 ||
        rows.size() / static_cast<std::size_t>(channels) / static_cast<std::size_t>(width) <
            static_cast<std::size_t>(height))
        throw std::invalid_argument("frame pixels do not fill the frame");

    thread_local Scratch scratch;
    FilteredRows filtered(rows.data(), width, height, channels, scratch.filtered);
    const std::size_t rawSize = filtered.size();

    // The image data is compressed straight into its place in the file.
    const bool fast = level == FramePngLevel;
    const std::size_t bound = fast ? deflateBound(rawSize) : compressBound(static_cast<uLong>(rawSize));
    const std::size_t largest = BeforeImageData + bound + AfterImageData;
    if (buffer.size() < largest) buffer.resize(largest);
    uint8_t* const file = buffer.data();
    uint8_t* const packed = file + BeforeImageData;
    std::size_t packedSize = 0;
    if (fast) {
        const uint8_t* end = fastDeflate(filtered, scratch.sequences, packed);
        packedSize = static_cast<std::size_t>(end - packed);
    } else {
        uLongf zlibSize = bound;
        // zlib takes the whole stream at once.
        if (compress2(packed, &zlibSize, filtered.block(0, rawSize), static_cast<uLong>(rawSize), level) != Z_OK)
            throw std::runtime_error("cannot compress a frame");
        packedSize = zlibSize;
    }

    const uint8_t signature[Signature] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::memcpy(file, signature, Signature);
    uint8_t* header = file + Signature;
    uint8_t* headerData = putBigEndian(header + 8, static_cast<uint32_t>(width));
    headerData = putBigEndian(headerData, static_cast<uint32_t>(height));
    const uint8_t layout[5] = {8, 2, 0, 0, 0};  // 8 bits, RGB, deflate, adaptive filters, no interlace
    std::memcpy(headerData, layout, sizeof layout);
    uint8_t* imageData = finishChunk(header, "IHDR", HeaderData);
    uint8_t* end = finishChunk(imageData, "IDAT", packedSize);
    end = finishChunk(end, "IEND", 0);
    return {file, static_cast<std::size_t>(end - file)};
}

std::vector<uint8_t> encodeFramePng(std::span<const uint8_t> rows, int width, int height, int level, int channels) {
    thread_local std::vector<uint8_t> buffer;
    const std::span<const uint8_t> file = encodeFramePngInto(buffer, rows, width, height, level, channels);
    return {file.begin(), file.end()};
}

}  // namespace velloran
