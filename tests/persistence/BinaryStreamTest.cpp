/*
 * Checks the binary format by writing with BinaryWriter, comparing the bytes with layouts worked
 * out by hand, and reading them back with BinaryReader from memory and from a temporary file. A
 * text record is an 8-byte count followed by compressed text with a keystream applied, so expected
 * records are rebuilt from compress, applyKeystream and a slow reference generator. Applying the
 * keystream again from its start undoes it, which lets the tests both open and forge records.
 * Forged input must end in a LoadError that begins with the name given to the reader.
 */
#include "persistence/BinaryStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "persistence/Codec.h"
#include "persistence/StringRecord.h"

using namespace velloran;

namespace {

// The keystream written out plainly: Collatz steps in wrapping 32-bit arithmetic, restart at 1.
std::vector<uint8_t> referenceKeystream(std::size_t n) {
    std::vector<uint8_t> out;
    int64_t a = ScrambleSeed;
    // Keeps the low 32 bits and reads them as signed, without overflowing an int: a = 715827883
    // steps to 2147483650, which wraps to -2147483646.
    auto wrap = [](int64_t v) { return static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(v))); };
    for (std::size_t i = 0; i < n; ++i) {
        // Values can turn negative after a wrap, and a negative odd a gives a % 2 == -1, so the
        // test compares with 0 and not with 1.
        a = (a % 2 != 0) ? wrap(3 * a + 1) : a / 2;
        // The restart comes before the byte is taken, so a step that reaches 1 emits the low byte
        // of the seed instead.
        if (a == 1) a = ScrambleSeed;
        out.push_back(static_cast<uint8_t>(a & 0xFF));
    }
    return out;
}

std::string recordBytes(std::string_view text) {
    BinaryWriter writer;
    writer.writeString(text);
    return std::string(writer.bytes().begin(), writer.bytes().end());
}

uint64_t countAt(const std::string& bytes) {
    uint64_t n = 0;
    std::memcpy(&n, bytes.data(), 8);
    return n;
}

// Other exceptions pass through and fail the test; a missing one comes back as text, so it shows
// up as a message mismatch.
std::string loadErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const LoadError& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace

TEST(StringRecord, KeystreamMatchesItsDefinition) {
    const std::size_t n = 200000;
    std::vector<uint8_t> zeros(n, 0);
    applyKeystream(zeros.data(), zeros.size());
    EXPECT_EQ(zeros, referenceKeystream(n));
}

TEST(StringRecord, LayoutIsCountThenScrambledCompressedText) {
    const std::string text = "uniform float beat; uniform float beat; uniform float beat;";
    const std::string record = recordBytes(text);
    ASSERT_GE(record.size(), 8u);
    EXPECT_EQ(countAt(record), record.size() - 8);
    std::string body = record.substr(8);
    applyKeystream(body.data(), body.size());
    EXPECT_EQ(body, compress(text));
}

TEST(StringRecord, EmptyTextIsCountOneAndOneScrambledZero) {
    const std::string record = recordBytes("");
    ASSERT_EQ(record.size(), 9u);
    EXPECT_EQ(countAt(record), 1u);
    // Empty text compresses to the single byte 0, so what is stored is the first keystream byte
    // itself.
    EXPECT_EQ(static_cast<uint8_t>(record[8]), referenceKeystream(1)[0]);
}

TEST(StringRecord, TextsRoundTripAndEqualTextsGiveEqualBytes) {
    // The explicit length 11 keeps the text whole; without it the string would end at the first
    // NUL, after three characters.
    const std::string texts[] = {"", "a", std::string("nul\0inside\0", 11), std::string(100000, 'x'),
                                 "void main() { gl_FragColor = vec4(1.0); }\n"};
    BinaryWriter writer;
    for (const auto& t : texts) writer.writeString(t);
    BinaryReader reader(writer.bytes().data(), writer.bytes().size(), "texts.dat");
    for (const auto& t : texts) EXPECT_EQ(reader.readString(), t);
    EXPECT_EQ(reader.remaining(), 0u);
    EXPECT_EQ(recordBytes("same text"), recordBytes("same text"));
}

TEST(StringRecord, IgnoresBytesAfterTheMessageInsideTheRecord) {
    std::string body = compress("abc") + "trailing";
    applyKeystream(body.data(), body.size());
    BinaryWriter writer;
    // The count covers 5 bytes of message and 8 of trailer. The reader has to advance by this
    // count, not to where the message ended, or readInt32 below would start inside the trailer.
    writer.writeCount(body.size());
    writer.writeBytes(body.data(), body.size());
    writer.writeInt32(99);
    BinaryReader reader(writer.bytes().data(), writer.bytes().size());
    EXPECT_EQ(reader.readString(), "abc");
    EXPECT_EQ(reader.readInt32(), 99);
}

TEST(BinaryStream, PrimitivesAreLittleEndianWithoutPadding) {
    BinaryWriter writer;
    writer.writeBool(true);
    writer.writeInt32(-2);
    writer.writeFloat(1.0f);
    writer.writeVec3({1.0f, 2.0f, 3.0f});
    writer.writeCount(0x0102030405060708ull);
    writer.writeIdentity(0);
    const std::vector<uint8_t>& b = writer.bytes();
    // Offsets: bool 0, int 1 to 4, float 5 to 8, vector 9 to 20, count 21 to 28, identity 29 to
    // 36. The count therefore has its lowest byte at 21 and its highest at 28.
    ASSERT_EQ(b.size(), 1u + 4 + 4 + 12 + 8 + 8);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 1, b.begin() + 5), (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 5, b.begin() + 9), (std::vector<uint8_t>{0, 0, 0x80, 0x3F}));
    EXPECT_EQ(b[21], 0x08);
    EXPECT_EQ(b[28], 0x01);

    BinaryReader reader(b.data(), b.size());
    EXPECT_TRUE(reader.readBool());
    EXPECT_EQ(reader.readInt32(), -2);
    EXPECT_EQ(reader.readFloat(), 1.0f);
    EXPECT_EQ(reader.readVec3(), glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(reader.readCount(), 0x0102030405060708ull);
    EXPECT_EQ(reader.readIdentity(), 0u);
}

TEST(BinaryStream, FileStreamsWriteAndReadTheSameRecords) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
    ASSERT_TRUE(file);
    BinaryWriter writer(file.get());
    writer.writeString("name");
    writer.writeFloat(2.5f);
    EXPECT_FALSE(writer.failed());
    // A stream that was just written to must be repositioned before it is read, and the reader has
    // to start at the first record.
    std::rewind(file.get());
    BinaryReader reader(file.get(), "content.dat");
    EXPECT_EQ(reader.remaining(), recordBytes("name").size() + 4);
    EXPECT_EQ(reader.readString(), "name");
    EXPECT_EQ(reader.readFloat(), 2.5f);
    EXPECT_NE(loadErrorOf([&] { reader.readBool(); }).find("content.dat: unexpected end of data"), std::string::npos);
}

TEST(BinaryStream, DamagedInputRaisesLoadErrorNamingTheStream) {
    auto withCount = [](uint64_t count, std::string rest) {
        std::string s(8, '\0');
        std::memcpy(s.data(), &count, 8);
        return s + rest;
    };
    auto scrambled = [](std::string body) {
        applyKeystream(body.data(), body.size());
        return body;
    };
    std::string tooLarge;
    // Just a header that declares one byte over the bound, with no content after it, so the
    // refusal must rest on the declared size.
    appendVarint(tooLarge, MaxStringRecordText + 1);

    // Two items of 8 bytes need 16, so 15 bytes left are too few. In the damaged text, 2 declares
    // two bytes while token 7 (2 * 3 + 1) brings three; its literal is split because "\x07abc"
    // would be read as one long hex escape. In the text that ends early, token 0x0B announces five
    // bytes and one follows.
    struct Case {
        const char* name;
        std::string input;
        std::function<void(BinaryReader&)> read;
        const char* message;
    } cases[] = {
        {"short int", "\x01\x02", [](BinaryReader& r) { r.readInt32(); },
         "f.dat: unexpected end of data (4 bytes needed, 2 left)"},
        {"count larger than the rest", withCount(5, "abcd"), [](BinaryReader& r) { r.readCheckedCount(1); },
         "f.dat: count 5 is larger than the data left can hold"},
        {"count of wide items", withCount(2, std::string(15, 'x')), [](BinaryReader& r) { r.readCheckedCount(8); },
         "f.dat: count 2 is larger than the data left can hold"},
        {"text longer than the rest", withCount(1ull << 62, "x"), [](BinaryReader& r) { r.readString(); },
         "f.dat: text record of 4611686018427387904 bytes is longer than the 1 bytes left"},
        {"damaged text",
         withCount(5, scrambled(std::string("\x02\x07"
                                            "abc",
                                            5))),
         [](BinaryReader& r) { r.readString(); }, "f.dat: damaged text record: Malformed data while uncompressing"},
        {"text ends early", withCount(3, scrambled(std::string("\x05\x0B\x61", 3))),
         [](BinaryReader& r) { r.readString(); }, "f.dat: damaged text record: Malformed data while uncompressing"},
        {"text declares too much", withCount(tooLarge.size(), scrambled(tooLarge)),
         [](BinaryReader& r) { r.readString(); },
         "f.dat: its texts would take more than 256 MiB (a damaged text record declares more than is left)"},
    };
    for (const auto& c : cases) {
        BinaryReader reader(c.input.data(), c.input.size(), "f.dat");
        EXPECT_EQ(loadErrorOf([&] { c.read(reader); }), c.message) << c.name;
    }
}

// The texts of one stream are bounded together: records that each declare a lot (a few bytes of
// codec can declare megabytes) stop the read once their sum passes the bound.
TEST(BinaryStream, TextsOfAStreamAreBoundedTogether) {
    BinaryWriter writer;
    for (int i = 0; i < 3; ++i) writer.writeString(std::string(400, 'a'));
    writer.writeString("");
    // Reaching the bound exactly is allowed: 3 * 400 = 1200 passes, and the empty text then adds
    // nothing. With 1199 the third text would make the sum 1200, so two are readable.
    struct Case {
        uint64_t limit;
        int readable;
    } cases[] = {{1200, 4}, {1199, 2}, {400, 1}, {0, 0}};
    for (const auto& c : cases) {
        BinaryReader reader(writer.bytes().data(), writer.bytes().size(), "f.dat");
        reader.limitTexts(c.limit);
        int read = 0;
        const std::string message = loadErrorOf([&] {
            // The counter moves after readString returns, so when it throws, read holds the number
            // of texts that succeeded.
            for (int i = 0; i < 4; ++i, ++read) reader.readString();
        });
        EXPECT_EQ(read, c.readable) << c.limit;
        if (c.readable < 4)
            EXPECT_NE(message.find("f.dat: its texts would take more than"), std::string::npos) << message;
    }
}
