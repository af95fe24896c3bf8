// The audio code's thread hand-overs, built with ThreadSanitizer, which turns any
// unsynchronised access into a failure: the analyser on a producer thread while the main
// thread takes pictures and starts and stops the raw export; the analyser's input switched
// between the mixer and a capture device; samples ending on SDL's timer thread.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include "audio/AudioExport.h"
#include "audio/AudioState.h"
#include "audio/CaptureInput.h"
#include "audio/SamplePlayback.h"
#include "audio/SoundAnalysis.h"
#include "platform/Installed.h"
#include "platform/PlatformState.h"

namespace velloran {
namespace {

// This program is built from the audio floor and the platform below it alone, so each test makes
// and installs their run state itself.
struct AudioRun {
    PlatformState platform;
    Installation<PlatformState> platformInstalled{platform};
    AudioState audio;
    Installation<AudioState> audioInstalled{audio};
};

constexpr int Frames = 1024;
constexpr int BlockBytes = Frames * 4;

// Every block holds one value, different from block to block, so a picture mixed from two
// blocks shows up as a waveform or level ring that disagrees with itself.
void feedBlocks(AudioState& state, std::atomic<bool>& stop, std::atomic<int>& fed) {
    std::vector<int16_t> block(Frames * 2);
    int16_t value = 256;
    while (!stop) {
        value = static_cast<int16_t>(value == 32512 ? 256 : value + 256);
        std::fill(block.begin(), block.end(), value);
        analyseBlock(0, block.data(), BlockBytes, &state);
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
    AudioRun run;
    const auto folder = std::filesystem::temp_directory_path() / ("velloran-handover-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);

    std::atomic<bool> stop{false};
    std::atomic<int> fed{0};
    std::thread audioThread(feedBlocks, std::ref(run.audio), std::ref(stop), std::ref(fed));

    int pictures = 0;
    int torn = 0;
    int exportsWithPartialBlocks = 0;
    // At least 1.5 s, and on a loaded machine until enough blocks went through (at most 15 s).
    const auto start = std::chrono::steady_clock::now();
    auto enough = [&] {
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (elapsed > std::chrono::seconds(15)) return true;
        return elapsed > std::chrono::milliseconds(1500) && fed.load() > 100 && pictures > 10;
    };
    for (int round = 0; !enough(); ++round) {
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

class AudioThreads : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO | SDL_INIT_TIMER), 0) << SDL_GetError();
        ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 1024), 0) << Mix_GetError();
    }
    static void TearDownTestSuite() {
        Mix_CloseAudio();
        SDL_Quit();
    }

    AudioRun run_;
};

TEST_F(AudioThreads, SwitchingInputsNeverFeedsTheAnalyserFromTwoThreads) {
    attachAnalyserToMix();
    ASSERT_FALSE(captureDevices().empty()) << "the dummy driver offers one capture device";
    const uint64_t before = audio().analysedBlocks;
    for (int round = 0; round < 8; ++round) {
        ASSERT_TRUE(selectCaptureDevice(0));
        SDL_Delay(40);
        refreshSoundPicture();
        selectSoundtrack();
        SDL_Delay(40);
        refreshSoundPicture();
    }
    EXPECT_GT(audio().analysedBlocks - before, 8u);
}

TEST_F(AudioThreads, SamplesEndOnTheTimerThreadWhileOthersStart) {
    std::vector<std::shared_ptr<SamplePlayState>> samples;
    for (int i = 0; i < 12; ++i) samples.push_back(std::make_shared<SamplePlayState>());
    // At least 400 ms, and on a loaded machine until enough samples started (at most 10 s).
    const Uint32 begin = SDL_GetTicks();
    int started = 0;
    for (int round = 0; SDL_GetTicks() - begin < 400 || (started <= 50 && SDL_GetTicks() - begin < 10000); ++round) {
        auto& sample = samples[round % samples.size()];
        if (startSamplePlayback(sample, nullptr, round % 7)) ++started;
        if (round % 3 == 0) samples[(round * 5) % samples.size()] = std::make_shared<SamplePlayState>();
        SDL_Delay(1);
    }
    const Uint32 settle = SDL_GetTicks() + 5000;
    auto anyPlaying = [&] {
        for (auto& s : samples)
            if (s->playing) return true;
        return false;
    };
    while (anyPlaying() && SDL_GetTicks() < settle) SDL_Delay(5);
    SDL_Delay(20);  // timers of replaced samples
    EXPECT_GT(started, 50);
    EXPECT_FALSE(anyPlaying());
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME);
}

}  // namespace
}  // namespace velloran
