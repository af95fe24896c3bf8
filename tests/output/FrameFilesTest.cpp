#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "output/FrameFiles.h"
#include "output/FramePng.h"
#include "output/RenderPlan.h"
#include "tests/support/TestSupport.h"

using namespace velloran;
using velloran::test::readFile;
using velloran::test::ScratchDir;
using velloran::test::writeFile;
namespace fs = std::filesystem;

namespace {

constexpr int Width = 24, Height = 10;

// RGBA rows of frame `frame`: a picture of its own, so a file holding another frame shows.
std::vector<uint8_t> framePixels(int frame) {
    std::vector<uint8_t> rows;
    for (int i = 0; i < Width * Height; ++i)
        rows.insert(rows.end(), {uint8_t(i * 7 + frame), uint8_t(frame * 31), uint8_t(i / Width), 255});
    return rows;
}

std::string pngOf(int frame) {
    const std::vector<uint8_t> png = encodeFramePng(framePixels(frame), Width, Height, FramePngLevel, 4);
    return {png.begin(), png.end()};
}

}  // namespace

// Frames handed over in turn to two workers come out as one file each under its frame's name,
// each with its own picture and nothing partial left, and their pixel buffers come back for reuse.
TEST(FrameFiles, EncoderWritesEveryFrameUnderItsNameAndGivesBuffersBack) {
    ScratchDir dir;
    constexpr int Frames = 12;
    {
        FrameEncoder encoder(dir.path(), Width, Height, 2);
        for (int frame = 0; frame < Frames; ++frame) {
            std::vector<uint8_t> rows = encoder.takeBuffer();
            rows = framePixels(frame);
            encoder.submit(frame, std::move(rows));
        }
        encoder.finish();
        EXPECT_EQ(encoder.error(), "");
        EXPECT_FALSE(encoder.takeBuffer().empty());
    }
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        ++files;
        EXPECT_EQ(entry.path().extension(), ".png") << entry.path();
    }
    EXPECT_EQ(files, static_cast<std::size_t>(Frames));
    for (int frame = 0; frame < Frames; ++frame)
        EXPECT_TRUE(readFile((dir.path() / frameFileName(frame)).string()) == pngOf(frame)) << "frame " << frame;
}

// A write that fails, when the file is opened or only when it is closed (a full disk), is
// reported with the file and the reason and leaves no file under either name; the encoder
// reports the first failure of its frames.
TEST(FrameFiles, FailedWritesAreReportedAndLeaveNothing) {
    ScratchDir dir;
    const std::vector<uint8_t> bytes(100, 7);

    fs::create_symlink("/dev/full", dir.path() / "full.png.part");
    try {
        writeFileAtomically(dir.path() / "full.png", bytes);
        ADD_FAILURE() << "a write to a full disk was taken for a success";
    } catch (const FileWriteFailure& failure) {
        EXPECT_NE(std::string(failure.what()).find("full.png.part: No space left on device"), std::string::npos)
            << failure.what();
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "full.png")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "full.png.part")));

    // A file that is there is replaced whole.
    writeFile(dir.file("kept.png"), "old");
    writeFileAtomically(dir.path() / "kept.png", bytes);
    EXPECT_EQ(readFile(dir.file("kept.png")), std::string(bytes.begin(), bytes.end()));

    FrameEncoder encoder(dir.path() / "missing", Width, Height, 1);
    encoder.submit(0, framePixels(0));
    encoder.submit(1, framePixels(1));
    encoder.finish();
    EXPECT_NE(encoder.error().find("missing/00000.png.part"), std::string::npos) << encoder.error();
}
