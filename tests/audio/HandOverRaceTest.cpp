// Runs the analyser on a producer thread the way the audio device does while the main thread
// takes pictures and starts and stops the raw export. Built with ThreadSanitizer, which turns
// any unsynchronised access into a failure; the checks below catch torn results.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "audio/AudioExport.h"
#include "audio/AudioState.h"
#include "audio/SoundAnalysis.h"

namespace velloran {
namespace {

constexpr int Frames = 1024;
constexpr int BlockBytes = Frames * 4;

// Every block holds one value, different from block to block, so a picture mixed from two
// blocks shows up as a waveform or level ring that disagrees with itself.
void feedBlocks(std::atomic<bool>& stop, std::atomic<int>& fed) {
    std::vector<int16_t> block(Frames * 2);
    int16_t value = 256;
    while (!stop) {
        value = static_cast<int16_t>(value == 32512 ? 256 : value + 256);
        std::fill(block.begin(), block.end(), value);
        analyseBlock(0, block.data(), BlockBytes, nullptr);
        fed.fetch_add(1);
    }
}

bool pictureIsWhole(const SoundPicture& picture) {
    const int16_t value = picture.levelRing[0];
    for (int16_t v : picture.levelRing)
        if (v != value) return false;
    const uint8_t texel = static_cast<uint8_t>(value / 256 + 128);
    for (std::size_t i = 4096; i < picture.spectrum.size(); ++i)
        if (picture.spectrum[i] != texel) return false;
    return picture.blockBytes == BlockBytes;
}

TEST(AudioHandOver, MainThreadSeesWholeBlocksAndExportClosesBetweenAppends) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("velloran-handover-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);

    std::atomic<bool> stop{false};
    std::atomic<int> fed{0};
    std::thread audioThread(feedBlocks, std::ref(stop), std::ref(fed));

    int pictures = 0;
    int torn = 0;
    int exportsWithPartialBlocks = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    for (int round = 0; std::chrono::steady_clock::now() < end; ++round) {
        if (round % 50 == 0) ASSERT_TRUE(startAudioExport());
        if (audio().pictures.acquire()) {
            ++pictures;
            if (!pictureIsWhole(currentSoundPicture())) ++torn;
            (void)soundLevel();
        }
        if (round % 50 == 25) {
            stopAudioExport();
            if (std::filesystem::file_size(audioExportPath()) % BlockBytes != 0) ++exportsWithPartialBlocks;
        }
        std::this_thread::yield();
    }
    stop = true;
    audioThread.join();
    stopAudioExport();

    EXPECT_GT(fed.load(), 100);
    EXPECT_GT(pictures, 10);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(exportsWithPartialBlocks, 0);

    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace velloran
