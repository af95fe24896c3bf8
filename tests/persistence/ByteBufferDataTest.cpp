/*
 * Covers raw bytes on their way between files, binary records and JSON. ByteBuffer holds the
 * bytes, written as an 8-byte length plus payload or as base64 text; Data adds a file name and
 * either embeds the buffer in its JSON or leaves it in the named file. The whole-file helpers
 * beneath them report trouble through return values, while loading a ByteBuffer or Data throws
 * LoadError and saving throws SaveError. Files are made in a ScratchDir of the test's own.
 */
#include "persistence/ByteBuffer.h"
#include "persistence/Data.h"

#include <gtest/gtest.h>

#include "persistence/BinaryStream.h"
#include "persistence/JsonValue.h"
#include "persistence/SaveError.h"
#include "persistence/WholeFile.h"
#include "tests/support/TestSupport.h"

using namespace velloran;
using velloran::test::ScratchDir;
using velloran::test::WorkingDirectory;

TEST(ByteBuffer, EmptyBufferIsEightZeroBytesAndAnEmptyString) {
    ByteBuffer empty;
    BinaryWriter writer;
    empty.writeBinary(writer);
    EXPECT_EQ(writer.bytes(), std::vector<uint8_t>(8, 0));
    EXPECT_EQ(empty.toJson(false), JsonValue(""));
}

TEST(ByteBuffer, RoundTripsThroughBothEncodings) {
    // Starts with a zero byte and includes FF, so neither text handling nor a terminator can pass
    // unnoticed. The length of 10 is given because the literal alone would count as empty.
    const std::string bytes("\0\x01\xFFpayload", 10);
    ByteBuffer original(bytes.size(), bytes.data());

    BinaryWriter writer;
    original.writeBinary(writer);
    BinaryReader reader(writer.bytes().data(), writer.bytes().size());
    EXPECT_EQ(ByteBuffer(reader), original);
    EXPECT_EQ(reader.remaining(), 0u);

    JsonValue json = original.toJson(true);
    EXPECT_EQ(json.toText(), "AAH/cGF5bG9hZA==");
    EXPECT_EQ(ByteBuffer(json), original);

    // A JSON value of another type gives an empty buffer, whereas text that is not base64 is an
    // error.
    JsonValue notText(5);
    EXPECT_TRUE(ByteBuffer(notText).empty());
    JsonValue badText("@@@@");
    // Braces are needed here: with parentheses the statement would declare a new variable called
    // badText instead of building a buffer from it.
    EXPECT_THROW(ByteBuffer{badText}, LoadError);
}

TEST(ByteBuffer, RefusesALengthLongerThanTheRest) {
    // The length reads as 7FFFFFFFFFFFFFFF, the largest signed 64-bit number, with 3 bytes behind
    // it. LoadError is asked for by type, so a failed allocation of that size would not pass.
    const uint8_t record[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3};
    BinaryReader reader(record, sizeof record, "content.dat");
    EXPECT_THROW(ByteBuffer{reader}, LoadError);
}

TEST(ByteBuffer, FromFileReadsTheBytesOrReportsTheMissingFile) {
    ScratchDir dir;
    ASSERT_TRUE(writeWholeFile(dir.file("blob.bin"), std::string("\0abc", 4)));
    EXPECT_EQ(ByteBuffer::fromFile(dir.file("blob.bin")).data, (std::vector<uint8_t>{0, 'a', 'b', 'c'}));
    try {
        ByteBuffer::fromFile(dir.file("absent.bin"));
        ADD_FAILURE() << "no error";
    } catch (const LoadError& e) {
        EXPECT_EQ(std::string(e.what()), "File not found: " + dir.file("absent.bin"));
    }
}

TEST(WholeFile, ReadsWritesAndReportsMissingFiles) {
    ScratchDir dir;
    const std::string path = dir.file("shader.frag");
    ASSERT_TRUE(writeWholeFile(path, std::string("void main() {}")));
    EXPECT_EQ(readWholeText(path), "void main() {}");
    // The second text is shorter than the first, so leftover bytes would show.
    ASSERT_TRUE(writeWholeFile(path, std::string("x")));
    EXPECT_EQ(readWholeFile(path), std::vector<uint8_t>{'x'}) << "writing truncates";

    // A missing file gives a warning and an empty result from readWholeFile. readFileIfPresent
    // instead returns something that tests false, which lets a caller tell a missing file from an
    // empty one.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(readWholeFile(dir.file("none")).empty());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "File " + dir.file("none") + " not found! Returning empty string, with possibly bad outcomes...\n");
    EXPECT_FALSE(readFileIfPresent(dir.file("none")));
    // Missing folders are not created on the way; the write reports false.
    EXPECT_FALSE(writeWholeFile(dir.file("no/such/dir/file"), std::string("x")));
}

// Only a mark at the very start is an encoding signature; the same bytes later are text.
TEST(WholeFile, SourceTextsLoseALeadingByteOrderMark) {
    struct Case {
        const char* label;
        std::string bytes;
        std::string text;
    };
    // At most one mark is removed, so a second one stays in the text, and two of its three bytes
    // do not count as a mark.
    const Case cases[] = {
        {"marked", "\xEF\xBB\xBFvoid main() {}", "void main() {}"},
        {"unmarked", "void main() {}", "void main() {}"},
        {"only the mark", "\xEF\xBB\xBF", ""},
        {"mark inside", "// \xEF\xBB\xBF\n", "// \xEF\xBB\xBF\n"},
        {"two marks", "\xEF\xBB\xBF\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},
        {"a partial mark", "\xEF\xBBx", "\xEF\xBBx"},
    };
    ScratchDir dir;
    const std::string path = dir.file("shader.frag");
    for (const Case& c : cases) {
        ASSERT_TRUE(writeWholeFile(path, c.bytes));
        EXPECT_EQ(readSourceText(path), c.text) << c.label;
        EXPECT_EQ(readWholeText(path), c.bytes) << c.label << ": other files keep every byte";
    }
}

TEST(Data, JsonEmbedsTheBytesOrNamesTheFile) {
    ScratchDir dir;
    // Data uses its name as the path, so the working directory has to be the scratch folder for
    // the relative name to resolve there.
    WorkingDirectory cwd(dir.path());
    ASSERT_TRUE(writeWholeFile("table.bin", std::string("\x10\x20\x30", 3)));
    Data data("table.bin");
    EXPECT_EQ(data.buffer.length(), 3u);

    JsonValue complete = data.toJson(false);
    EXPECT_EQ(complete.dump(), "{\n  \"data_buffer\" : \"ECAw\",\n  \"name\" : \"table.bin\"\n}");
    // With the file gone, the bytes can only come from the embedded base64, where 10 20 30 is
    // ECAw.
    std::remove("table.bin");
    Data fromComplete(complete);
    EXPECT_EQ(fromComplete.name, "table.bin");
    EXPECT_EQ(fromComplete.buffer, data.buffer);

    // Saving project files rewrites the source file and leaves the bytes out of the JSON.
    JsonValue project = data.toJson(true);
    EXPECT_FALSE(project.hasKey("data_buffer"));
    // The file was removed above, so its presence now shows that toJson(true) wrote it from
    // memory.
    EXPECT_EQ(readWholeFile("table.bin"), data.buffer.data);
    ASSERT_TRUE(writeWholeFile("table.bin", std::string("new")));
    Data fromProject(project);
    EXPECT_EQ(fromProject.buffer.data, (std::vector<uint8_t>{'n', 'e', 'w'})) << "loading reads the file again";

    std::remove("table.bin");
    // Without embedded bytes the file is the only source, so its absence is an error and not an
    // empty buffer.
    EXPECT_THROW(Data{project}, LoadError);
}

TEST(Data, BinaryRecordIsNameThenBuffer) {
    Data data;
    data.name = "resources/lut.bin";
    data.buffer = ByteBuffer(4, "\x01\x02\x03\x04");
    BinaryWriter writer;
    data.writeBinary(writer);
    BinaryReader reader(writer.bytes().data(), writer.bytes().size());
    Data back(reader);
    EXPECT_EQ(back.name, data.name);
    EXPECT_EQ(back.buffer, data.buffer);
    EXPECT_EQ(reader.remaining(), 0u);

    // The buffer record takes 8 + 4 = 12 bytes. Cutting 9 leaves the name whole and only 3 bytes
    // of the length, so the failure comes after the name has been read.
    BinaryReader nameOnly(writer.bytes().data(), writer.bytes().size() - 9);
    EXPECT_THROW(Data{nameOnly}, LoadError);
}

TEST(Data, SavingProjectFilesReportsAnUnwritableFile) {
    Data data;
    // The folder does not exist, so the write that toJson(true) performs fails and must surface as
    // an exception and not as JSON that names an unsaved file.
    data.name = "/nonexistent-dir/x.bin";
    EXPECT_THROW(data.toJson(true), SaveError);
}
