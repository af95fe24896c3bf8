#include "platform/ExecutableImage.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

using namespace velloran;

namespace {

std::optional<uint64_t> imageSizeOf(const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::tmpfile();
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    const auto size = platform::executableImageSize(file);
    std::fclose(file);
    return size;
}

void put(std::vector<uint8_t>& bytes, std::size_t at, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A PE32+ file as a Windows linker lays one out: headers, two sections, a COFF symbol table with
// its string table behind them, and optionally a signature at the very end.
std::vector<uint8_t> peFile(bool signedFile) {
    std::vector<uint8_t> bytes(0x2000, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    put(bytes, 0x3C, 0x80, 4);
    std::memcpy(bytes.data() + 0x80, "PE\0\0", 4);
    const std::size_t coff = 0x84;
    put(bytes, coff + 2, 2, 2);       // sections
    put(bytes, coff + 8, 0x1400, 4);  // symbol table
    put(bytes, coff + 12, 10, 4);     // symbols of 18 bytes
    put(bytes, coff + 16, 240, 2);    // optional header size
    const std::size_t optional = coff + 20;
    put(bytes, optional, 0x20B, 2);  // PE32+
    const std::size_t sections = optional + 240;
    put(bytes, sections + 16, 0x600, 4);        // .text: raw size
    put(bytes, sections + 20, 0x400, 4);        //        at
    put(bytes, sections + 40 + 16, 0x200, 4);   // .data: raw size
    put(bytes, sections + 40 + 20, 0x1000, 4);  //        at (the furthest section ends at 0x1200)
    put(bytes, 0x1400 + 10 * 18, 0x40, 4);      // string table of 0x40 bytes: ends at 0x14F4
    if (signedFile) {
        put(bytes, optional + 112 + 4 * 8, 0x1800, 4);     // certificate table at
        put(bytes, optional + 112 + 4 * 8 + 4, 0x300, 4);  // of this size: ends at 0x1B00
    }
    return bytes;
}

}  // namespace

// The image of a program ends where its headers say, whatever was appended after it; other files
// and headers that do not hold together have no image.
TEST(ExecutableImage, EndsWhereTheHeadersSay) {
    // This test's own program: an ELF file on Linux, a PE file on Windows.
    std::ifstream self(platform::utf8Path(platform::executablePath()), std::ios::binary);
    const std::vector<uint8_t> program((std::istreambuf_iterator<char>(self)), std::istreambuf_iterator<char>());
    ASSERT_GT(program.size(), 1000u);
    EXPECT_EQ(imageSizeOf(program), program.size()) << "this test's own program file";
    std::vector<uint8_t> appended = program;
    appended.insert(appended.end(), 1000, 0x5A);
    EXPECT_EQ(imageSizeOf(appended), program.size());

    EXPECT_EQ(imageSizeOf(peFile(false)), 0x14F4u);
    EXPECT_EQ(imageSizeOf(peFile(true)), 0x1B00u);

    std::vector<uint8_t> badPe = peFile(false);
    badPe[0x81] = 'X';
    std::vector<uint8_t> tooManySections = peFile(false);
    put(tooManySections, 0x84 + 2, 0xFFFF, 2);
    const std::vector<std::vector<uint8_t>> none = {
        {}, std::vector<uint8_t>(100, 0), badPe, tooManySections, {program.begin(), program.begin() + 40}};
    for (std::size_t i = 0; i < none.size(); ++i) EXPECT_FALSE(imageSizeOf(none[i]).has_value()) << i;
}
