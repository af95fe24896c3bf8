/*
 * Holds the codec to an exact byte stream, not just to a round trip. A message is a varint with
 * the text length, then tokens: an odd one starts a literal run of token / 2 bytes, an even one is
 * a back-reference with its distance in the bits from 16 up. The length of a back-reference sits
 * in the three bits between, or in a second varint when these are zero. The compressor is compared
 * with hand-written streams and with a plain reference over many table settings; the decompressor
 * is fed whole, split, concatenated and damaged messages.
 */
#include "persistence/Codec.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace velloran;

namespace {

std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

// The generator's output is fixed by the standard, so a seed gives the same bytes everywhere, and
// a short request is a prefix of a longer one with the same seed. Tests below use this to plant
// repeats far apart.
std::string randomBytes(std::size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    return s;
}

std::string shaderLikeText(std::size_t n) {
    const char* lines[] = {"uniform float beat;\n",
                           "uniform vec2 resolution;\n",
                           "void main() {\n",
                           "    vec2 uv = gl_FragCoord.xy / resolution;\n",
                           "    float d = length(uv - 0.5) * 2.0;\n",
                           "    gl_FragColor = vec4(vec3(sin(beat * 3.14159 + d)), 1.0);\n",
                           "}\n",
                           "// glow pass\n"};
    std::mt19937 rng(7);
    std::string s;
    while (s.size() < n) s += lines[rng() % 8];
    // Cuts the last line wherever n falls, so the size is exact. With the fixed seed, a shorter
    // text is a prefix of a longer one.
    s.resize(n);
    return s;
}

// The compressor written as plainly as possible, byte by byte: the fast one must give the same
// bytes for every input and table setting.
std::string plainCompress(const std::string& text, uint32_t buckets, uint32_t ways) {
    // Writes seven bits at a time, lowest first, with the high bit set while more follow: 190
    // becomes 0xBE 0x01.
    auto varint = [](std::string& out, uint64_t v) {
        for (; v > 127; v >>= 7) out += static_cast<char>((v & 127) | 128);
        out += static_cast<char>(v);
    };
    // Size of a varint, counted up to 4 bytes at most. It ranks candidates, so its result decides
    // which match is written and must agree with the fast compressor.
    auto vlen = [](uint64_t v) -> uint64_t { return 1 + (v > 127) + (v > 16383) + (v > 2097151); };
    const auto* x = reinterpret_cast<const uint8_t*>(text.data());
    const uint64_t length = text.size();
    // A bucket has ways + 1 entries: entry 0 tells where the next position goes, and the rest hold
    // positions plus one, so that 0 can mean empty even though position 0 is valid.
    std::vector<uint64_t> table(static_cast<std::size_t>(buckets) * (ways + 1), 0);
    std::string out, literal;
    varint(out, length);
    auto flush = [&] {
        // An empty run must write nothing; otherwise two back-references in a row would get a
        // stray token 1 between them.
        if (literal.empty()) return;
        varint(out, 2 * literal.size() + 1);
        out += literal;
        literal.clear();
    };
    uint64_t p = 0;
    while (p < length) {
        // The hash needs five bytes, so the last four or fewer go out as literals.
        if (length - p < 5) {
            literal += static_cast<char>(x[p++]);
            continue;
        }
        // FNV-1a over the next five bytes, in wrapping 32-bit arithmetic.
        uint32_t h = 2166136261u;
        for (int i = 0; i < 5; ++i) h = (h ^ x[p + i]) * 16777619u;
        uint64_t* bucket = &table[static_cast<std::size_t>(h % buckets) * (ways + 1)];
        // Slot r was filled last, so the search runs from r down to 1 and then from ways down to r
        // + 1, newest to oldest. With ways = 3 and r = 1 the order is 1, 3, 2. Slots fill in
        // sequence, so the first empty one ends the search.
        const uint64_t r = bucket[0];
        std::vector<uint64_t> order;
        for (uint64_t s = r; s >= 1; --s) order.push_back(s);
        for (uint64_t s = ways; s >= r + 1; --s) order.push_back(s);
        uint64_t bestLength = 0, bestDistance = 0, bestGain = 0;
        for (uint64_t s : order) {
            if (bucket[s] == 0) break;
            const uint64_t c = bucket[s] - 1;
            // A candidate may share the bucket without sharing the bytes, so the match is counted
            // from zero. It may also run past p into its own copy, which is how eight equal bytes
            // become one literal and a match of 7 at distance 1.
            uint64_t m = 0;
            while (p + m < length && x[c + m] == x[p + m]) ++m;
            // The length bits can be left out of the estimate: they add at most 14 to a multiple
            // of 16, which does not change the varint's size. The second varint is charged from
            // length 8 but written from 12; the choice of match follows the charge.
            const uint64_t cost = vlen(16 * (p - c)) + (m >= 8 ? vlen(m - 4) : 0);
            const uint64_t gain = cost <= m ? m - cost : 0;
            // Strictly greater, so on a tie the newer and therefore nearer candidate stays.
            if (gain > bestGain) {
                bestGain = gain;
                bestLength = m;
                bestDistance = p - c;
            }
        }
        // Stored after the search, so a position cannot match itself. Bytes covered by a match are
        // skipped and do not enter the table.
        bucket[r + 1] = p + 1;
        bucket[0] = (r + 1) % ways;
        // Colliding candidates can win with fewer than five bytes. They are written as a literal,
        // because length 4 would give k = 0, which marks the two-varint form.
        if (bestLength >= 5) {
            flush();
            p += bestLength;
            // From 1 to 7, k fits in the three bits under the distance: distance 1 and length 7
            // give 16 + 2 * 3 = 22. Length 99 gives k = 95, written as 16 and then 95.
            const uint64_t k = bestLength - 4;
            if (k >= 8) {
                varint(out, 16 * bestDistance);
                varint(out, k);
            } else {
                varint(out, 16 * bestDistance + 2 * k);
            }
        } else {
            literal += static_cast<char>(x[p++]);
        }
    }
    flush();
    return out;
}

}  // namespace

TEST(Codec, CompressesToTheExactStream) {
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    } cases[] = {
        {"empty", "", bytes({0})},
        {"three bytes", "abc", bytes({3, 7, 'a', 'b', 'c'})},
        {"four bytes", "abcd", bytes({4, 9, 'a', 'b', 'c', 'd'})},
        {"eight equal bytes", std::string(8, 'x'), bytes({8, 3, 'x', 22})},
        {"hundred equal bytes", std::string(100, 'x'), bytes({100, 3, 'x', 16, 95})},
        // Distance 6, length 6: one-varint form 16 * 6 + 2 * 2.
        {"repeat of six", "abcdefabcdef", bytes({12, 13, 'a', 'b', 'c', 'd', 'e', 'f', 100})},
        // A length of 8 or more uses the two-varint form only from 12 on: here 11 (k = 7).
        {"repeat of eleven", "abcdefghijkabcdefghijk",
         bytes({22, 23, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 0xBE, 0x01})},  // 16 * 11 + 2 * 7 = 190
    };
    for (const auto& c : cases) {
        // Earlier messages, small and large, leave nothing behind that changes the next one.
        compress(shaderLikeText(300));
        compress(shaderLikeText(100000));
        EXPECT_EQ(compress(c.input), c.expected) << c.name;
        EXPECT_EQ(decompress(c.expected), c.input) << c.name;
    }
}

TEST(Codec, RoundTripsVariedInputs) {
    std::string alternating;
    for (int i = 0; i < 5000; ++i) alternating += (i % 3) ? 'a' : 'b';
    struct Case {
        const char* name;
        std::string input;
    } cases[] = {
        {"random", randomBytes(100000, 1)},
        {"text", shaderLikeText(200000)},
        {"repetitive", alternating},
        {"zeros", std::string(70000, '\0')},
        {"one megabyte", shaderLikeText(1 << 20) + randomBytes(1000, 2)},
        {"long repeat of random block", randomBytes(3000, 3) + randomBytes(3000, 3) + randomBytes(3000, 3)},
    };
    for (const auto& c : cases) {
        const std::string packed = compress(c.input);
        EXPECT_EQ(decompress(packed), c.input) << c.name;
        EXPECT_EQ(compress(c.input), packed) << c.name << ": output must be deterministic";
        // Other table settings give other but equally valid streams.
        EXPECT_EQ(decompress(compress(c.input, {97, 3})), c.input) << c.name;
    }
    // The text repeats eight lines, so it has to shrink below 50000 bytes; a compressor that
    // stored everything as literals would still pass the round trips above.
    EXPECT_LT(compress(shaderLikeText(200000)).size(), 200000u / 4);
}

TEST(Codec, FeedingOneByteAtATimeMatchesFeedingWhole) {
    const std::string input = shaderLikeText(20000) + std::string(300, 'z') + randomBytes(500, 4);
    const std::string packed = compress(input);
    Decompressor decoder;
    bool complete = false;
    for (std::size_t i = 0; i < packed.size(); ++i) {
        complete = decoder.feed(std::string_view(packed).substr(i, 1));
        // The message must be reported complete at its last byte and not sooner, even when a
        // varint or literal run is split between calls.
        ASSERT_EQ(complete, i + 1 == packed.size()) << "at byte " << i;
    }
    EXPECT_EQ(decoder.output(), input);
}

TEST(Codec, ReturnsLeftoverAndTakesTheNextMessage) {
    Decompressor decoder;
    std::string leftover;
    const std::string second = compress("second message");
    ASSERT_TRUE(decoder.feed(compress("first message") + second, &leftover));
    EXPECT_EQ(decoder.output(), "first message");
    EXPECT_EQ(leftover, second);
    // Input and leftover are the same string here, so feed has to be done with its input before it
    // overwrites it. The finished decoder also starts the next message without a reset.
    ASSERT_TRUE(decoder.feed(leftover, &leftover));
    EXPECT_EQ(decoder.output(), "second message");
    EXPECT_TRUE(leftover.empty());
}

TEST(Codec, IncompleteInputKeepsDeclaredSizeWithZeros) {
    Decompressor decoder;
    EXPECT_FALSE(decoder.feed(bytes({6, 7, 'a', 'b'})));
    EXPECT_EQ(decoder.output(), std::string("ab\0\0\0\0", 6));
    // Completes the run of three, but three of the six declared bytes are still to come, so the
    // message stays incomplete.
    EXPECT_FALSE(decoder.feed("c"));
    EXPECT_EQ(decoder.output(), std::string("abc\0\0\0", 6));
}

TEST(Codec, DistanceZeroLeavesTheZeroBytes) {
    // Header 6, back-reference distance 0 length 5 (token 2 * 1), then one literal.
    EXPECT_EQ(decompress(bytes({6, 2, 3, 'q'})), std::string(5, '\0') + "q");
}

TEST(Codec, RejectsDamagedInput) {
    // Token 34 asks for distance 2 with one byte written. Token 22 adds 7 bytes to 1 where 6 are
    // declared. The long back-reference carries 2^64 - 1 as its second varint: adding 4 in 64 bits
    // would wrap to 3 and look acceptable, so the check must not depend on that sum. A maximum of
    // 0 sets no limit.
    struct Case {
        const char* name;
        std::string input;
        uint64_t maximum;
        bool tooLarge;
    } cases[] = {
        {"literal past the declared length", bytes({2, 7, 'a', 'b', 'c'}), 0, false},
        {"back-reference before the start", bytes({10, 3, 'a', 32 + 2}), 0, false},
        {"back-reference past the declared length", bytes({6, 3, 'a', 16 + 2 * 3}), 0, false},
        {"long back-reference past the end",
         bytes({20, 3, 'a', 16, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}), 0, false},
        {"varint longer than 64 bits", bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), 0, false},
        {"declared length over the maximum", bytes({101, 3, 'a'}), 100, true},
    };
    for (const auto& c : cases) {
        Decompressor decoder(c.maximum);
        if (c.tooLarge) {
            EXPECT_THROW(decoder.feed(c.input), MessageTooLargeError) << c.name;
        } else {
            try {
                decoder.feed(c.input);
                ADD_FAILURE() << c.name << ": no error";
            } catch (const MalformedDataError& e) {
                EXPECT_STREQ(e.what(), "Malformed data while uncompressing") << c.name;
            }
        }
    }
    // feed returns false for a message that stops early, as more may come; decompress has the
    // whole input and must throw.
    EXPECT_THROW(decompress(bytes({5, 7, 'a'})), MalformedDataError) << "incomplete message in one call";
}

TEST(Codec, DecodesVarintsOfEveryLength) {
    // A varint may carry needless continuation groups; `width` bytes encode the same value.
    auto padded = [](uint64_t value, int width) {
        // For value 3 and width 3 this gives 0x83 0x80 0x00: the last byte has no continuation
        // bit, and the groups beyond the value are zero.
        std::string s;
        for (int i = 0; i < width; ++i) {
            const uint64_t group = value & 127;
            value >>= 7;
            s += static_cast<char>(i + 1 < width ? group | 128 : group);
        }
        return s;
    };
    const std::string trailing(40, '#');  // keeps plenty of input after the message
    // Ten groups of seven bits are the most a 64-bit value can need.
    for (int width = 1; width <= 10; ++width) {
        // 36 bytes: a literal 'x', then distance 1 with length 35 in the two-varint form (35 - 4 = 31).
        const std::string message = padded(36, width) + padded(3, width) + "x" + padded(16, width) + padded(31, width);
        Decompressor whole;
        std::string leftover;
        ASSERT_TRUE(whole.feed(message + trailing, &leftover)) << width << " bytes";
        EXPECT_EQ(whole.output(), std::string(36, 'x')) << width << " bytes";
        EXPECT_EQ(leftover, trailing) << width << " bytes";

        Decompressor piecewise;
        bool complete = false;
        // The view points at a loop variable, so the decoder must keep an unfinished varint in its
        // own state between calls.
        for (char c : message) complete = piecewise.feed(std::string_view(&c, 1));
        EXPECT_TRUE(complete) << width << " bytes, one at a time";
        EXPECT_EQ(piecewise.output(), std::string(36, 'x')) << width << " bytes, one at a time";
    }
}

TEST(Codec, DecodesLiteralRunsOfEveryShortLengthAndFarBackReferences) {
    auto varint = [](uint64_t value) {
        std::string s;
        appendVarint(s, value);
        return s;
    };
    const std::string trailing(40, '#');
    // A literal run of n bytes, then 40 bytes copied from n back (its length in a varint of its own).
    for (uint64_t n = 1; n <= 70; ++n) {
        std::string expected;
        // Letters change case after 26, so the pattern repeats only after 52 bytes and a copy from
        // a wrong offset shows.
        for (uint64_t i = 0; i < n; ++i) expected += static_cast<char>('A' + i % 26 + (i / 26) % 2 * 32);
        // Appending byte by byte lets a copy with n below 40 read what it has just written: for n
        // = 3 the result goes on as ABCABC.
        for (int i = 0; i < 40; ++i) expected += expected[expected.size() - n];
        // The literal token passes one byte at n = 64 (2 * 64 + 1 = 129), and the distance varint
        // does so at n = 8. The final 36 stands for length 40.
        const std::string message =
            varint(expected.size()) + varint(2 * n + 1) + expected.substr(0, n) + varint(16 * n) + varint(36);
        Decompressor decoder;
        std::string leftover;
        ASSERT_TRUE(decoder.feed(message + trailing, &leftover)) << n;
        EXPECT_EQ(decoder.output(), expected) << n;
        EXPECT_EQ(leftover, trailing) << n;
    }
    // Twenty bytes, a 16 MiB run of the last one, then the twenty bytes again from 16 MiB + 20 back.
    const std::string first = "0123456789abcdefghij";
    const uint64_t run = uint64_t{1} << 24;
    const std::string message = varint(2 * first.size() + run) + varint(2 * first.size() + 1) + first + varint(16 * 1) +
                                varint(run - 4) + varint(16 * (run + first.size())) + varint(first.size() - 4);
    Decompressor decoder;
    ASSERT_TRUE(decoder.feed(message + trailing));
    const std::string& output = decoder.output();
    ASSERT_EQ(output.size(), 2 * first.size() + run);
    EXPECT_EQ(output.substr(0, first.size()), first);
    // The first byte after the run that is not 'j' must be the '0' that opens the repeated twenty
    // bytes, so a run too short or too long is caught.
    EXPECT_EQ(output.find_first_not_of('j', first.size()), first.size() + run);
    EXPECT_EQ(output.substr(first.size() + run), first);
}

TEST(Codec, GivesTheSameBytesAsThePlainCompressor) {
    std::mt19937 rng(11);
    auto fromAlphabet = [&](std::size_t n, int letters) {
        std::string s(n, '\0');
        for (auto& c : s) c = static_cast<char>('a' + rng() % letters);
        return s;
    };
    // Copies of earlier stretches at every kind of distance and length, over a small alphabet, so
    // that candidates tie, run past 16 and 132 bytes and overlap their own start.
    std::string patched = fromAlphabet(60000, 3);
    for (int i = 0; i < 400; ++i) {
        // The target lies at least one byte after the source and below 60000, so a short distance
        // makes the byte-wise copy repeat itself. The source stays in range because from + 299 is
        // below 60000.
        const std::size_t length = rng() % 300, from = rng() % 59000, to = from + 1 + rng() % (60000 - from - 1);
        for (std::size_t j = 0; j < length && to + j < patched.size(); ++j) patched[to + j] = patched[from + j];
    }
    std::string periodic;
    // A period of seven that shifts by one letter every 700 bytes, so long matches break off and
    // older candidates become useful again after 1400.
    for (int i = 0; i < 20000; ++i) periodic += static_cast<char>('A' + i % 7 + (i / 700) % 2);
    struct Case {
        const char* name;
        std::string input;
    } cases[] = {
        {"text", shaderLikeText(150000)},
        {"random", randomBytes(20000, 5)},
        {"patched", patched},
        {"periodic", periodic},
        {"two letters", fromAlphabet(30000, 2)},
        {"zeros", std::string(5000, '\0')},
        {"far repeat", randomBytes(2000, 6) + fromAlphabet(140000, 26) + randomBytes(2000, 6)},
        // Five bytes seen again only 150000 bytes later: a match of five that gains a single byte.
        {"far five bytes", randomBytes(150000, 7) + randomBytes(5, 7) + randomBytes(20, 8)},
    };
    // The table shapes go from one bucket with one slot, where all positions collide, to 300 slots
    // in a bucket and to many buckets with few slots.
    struct Settings {
        uint32_t buckets, ways;
    } settings[] = {{4096, 12}, {97, 3}, {1, 1}, {8, 40}, {64, 300}, {1 << 16, 4}};
    for (const auto& c : cases) {
        for (const auto& t : settings) {
            EXPECT_EQ(compress(c.input, {t.buckets, t.ways}), plainCompress(c.input, t.buckets, t.ways))
                << c.name << " with " << t.buckets << " x " << t.ways;
        }
    }
    // Every short length, where the last bytes are scanned with fewer than 16 bytes left.
    const std::string text = shaderLikeText(4000);
    for (std::size_t n = 0; n <= 80; ++n) {
        for (std::size_t start : {0u, 1000u, 2500u}) {
            // Equals the first start + n bytes of the text, so the end of input moves one byte at
            // a time with no history, some history and more. Calling compress without settings
            // must match 4096 buckets of 12.
            const std::string piece = text.substr(0, start) + std::string(text, start, n);
            EXPECT_EQ(compress(piece), plainCompress(piece, 4096, 12)) << "prefix " << start << " + " << n;
        }
    }
}
