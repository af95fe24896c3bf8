/*
 * Runs the soundtrack, analyser, export and capture code against an open SDL_mixer device and
 * checks what comes out the far end. The fixture hooks a watcher in as the post-mix callback, so
 * tests judge the finished mix as well as the program's own state. The watcher counts blocks on
 * the audio thread; tests act, then wait for that counter, the analyser's counter or the export
 * file to advance before they assert. Most tests start a constant WAV, whose known sample value,
 * 8000 at full volume, makes levels, waveform and exported bytes predictable.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>

#include "audio/AudioExport.h"
#include "audio/AudioState.h"
#include "audio/CaptureInput.h"
#include "audio/Music.h"
#include "audio/SoundAnalysis.h"
#include "persistence/ByteBuffer.h"
#include "tests/audio/MixerEnvironment.h"
#include "tests/support/WavFile.h"
#include "tests/support/TestSupport.h"

namespace velloran {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

// Watches the finished mix after the post-mix effects: how many blocks went out and whether
// the last one was all zero.
struct MixWatch {
    std::atomic<uint64_t> blocks{0};
    // Also true before the first block arrives, so a test has to see `blocks` advance before this
    // flag means anything.
    std::atomic<bool> lastBlockSilent{true};

    // SDL_mixer calls this on its audio thread, hence the atomics. The flag is stored before the
    // count is raised: a test that sees the new count also sees a flag at least as recent as that
    // block.
    static void callback(void* self, Uint8* stream, int length) {
        auto* watch = static_cast<MixWatch*>(self);
        bool silent = true;
        for (int i = 0; i < length; ++i) silent = silent && stream[i] == 0;
        watch->lastBlockSilent = silent;
        watch->blocks.fetch_add(1);
    }
};

class AudioDevice : public test::MixerTest {
protected:
    void SetUp() override {
        MixerTest::SetUp();
        Mix_SetPostMix(MixWatch::callback, &watch_);
    }
    // The test's audio state, ending after this, stops its music, export and capture device.
    void TearDown() override { Mix_SetPostMix(nullptr, nullptr); }

    // Blocks seen by the post-mix watch and by the analyser over the same stretch of mixing.
    std::pair<uint64_t, uint64_t> countBlocksFor(std::chrono::milliseconds span) {
        // The two counters are read one after the other, so a block landing between the reads can
        // put the results one apart. Callers allow for a difference of 1.
        const uint64_t mixedBefore = watch_.blocks;
        const uint64_t analysedBefore = audio().analysedBlocks;
        std::this_thread::sleep_for(span);
        return {watch_.blocks - mixedBefore, audio().analysedBlocks - analysedBefore};
    }

    // The audio thread holds this object's address from SetUp until TearDown unhooks the callback,
    // which must happen before the fixture is destroyed.
    MixWatch watch_;
};

TEST_F(AudioDevice, MusicPlaysFromMemoryPausesAndSeeks) {
    {
        const auto wav = test::constantWav(3000);
        ASSERT_TRUE(startMusic(wav));
    }  // the caller's bytes are gone; the soundtrack keeps its own copy
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    // Under load the dummy device may deliver a few silent blocks before the music starts.
    EXPECT_TRUE(waitUntil([&] { return watch_.blocks > 3 && !watch_.lastBlockSilent; }));

    // Paused music still counts as playing for SDL_mixer, so the pause shows only in
    // Mix_PausedMusic. The seek is made while paused and must not end the music.
    Mix_PauseMusic();
    EXPECT_EQ(Mix_PausedMusic(), 1);
    EXPECT_EQ(Mix_SetMusicPosition(1.5), 0) << Mix_GetError();
    Mix_ResumeMusic();
    EXPECT_EQ(Mix_PausedMusic(), 0);
    EXPECT_EQ(Mix_PlayingMusic(), 1);

    EXPECT_TRUE(waitUntil([] { return refreshSoundPicture().blockBytes == 4096 && soundLevel() == 8000; }));
    const SoundPicture& picture = refreshSoundPicture();
    EXPECT_EQ(picture.blockBytes, 4096);
    EXPECT_EQ(soundBlockBytes(), 4096);
    EXPECT_EQ(soundLevel(), 8000);  // the constant soundtrack at full volume
}

TEST_F(AudioDevice, EmptyOrUndecodableMusic) {
    const auto wav = test::constantWav(3000);
    ASSERT_TRUE(startMusic(wav));

    // The empty case has to come first: it needs music still playing, and the undecodable bytes
    // below end it.
    EXPECT_FALSE(startMusic({}));
    EXPECT_EQ(Mix_PlayingMusic(), 1) << "empty bytes leave the soundtrack playing";

    const std::vector<uint8_t> garbage(5000, 0x5a);
    EXPECT_FALSE(startMusic(garbage));
    EXPECT_EQ(Mix_PlayingMusic(), 0) << "a soundtrack that does not decode replaces the old one with silence";
}

TEST_F(AudioDevice, ImportingMusicReplacesTheBufferAndRestartsTheClockBase) {
    test::ScratchDir scratch;
    test::WorkingDirectory inside(scratch.path());
    const auto wav = test::constantWav(2000);
    test::writeFile("music.wav", std::string(wav.begin(), wav.end()));

    ByteBuffer music;
    // A marker low enough that any restart of the clock base shows as a larger value.
    shell().startTicks = 1;
    importMusic("music.wav", music);
    EXPECT_EQ(music.data, wav);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_GT(shell().startTicks, 1u);

    // `music` still holds the WAV here, so finding it empty afterwards proves that the failed
    // import cleared it. The clock base restarts on this path too.
    shell().startTicks = 1;
    importMusic("resources/music.mp3", music);
    EXPECT_TRUE(music.empty()) << "a missing file leaves no soundtrack to save";
    EXPECT_EQ(Mix_PlayingMusic(), 1) << "the music already playing keeps playing";
    EXPECT_GT(shell().startTicks, 1u);
}

TEST_F(AudioDevice, RepeatedStartsRegisterTheAnalyserOnce) {
    const auto wav = test::constantWav(3000);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(startMusic(wav));
    ASSERT_TRUE(waitUntil([&] { return watch_.blocks > 1; }));
    // Were the analyser registered on each start, three starts would count every block three
    // times: 10 mixed blocks would give 30 analysed, far outside the tolerance of 1.
    const auto [mixed, analysed] = countBlocksFor(400ms);
    EXPECT_GE(mixed, 10u);
    EXPECT_NEAR(static_cast<double>(analysed), static_cast<double>(mixed), 1.0);
}

TEST_F(AudioDevice, VolumeZeroSilencesTheMixButNotTheAnalysis) {
    const auto wav = test::constantWav(3000);
    ASSERT_TRUE(startMusic(wav));
    audio().musicVolume = 0;
    const uint64_t start = watch_.blocks;
    // Waits for three further blocks, as one may have been mixed before the volume change took
    // hold.
    ASSERT_TRUE(waitUntil([&] { return watch_.blocks > start + 2; }));
    EXPECT_TRUE(watch_.lastBlockSilent);
    const SoundPicture& picture = refreshSoundPicture();
    // Integer division gives 8000 / 256 = 31, so the expected value is 159. A signal scaled to
    // zero first would give 128.
    EXPECT_EQ(picture.spectrum[4096], 8000 / 256 + 128) << "the waveform shows the unscaled signal";
    EXPECT_EQ(soundLevel(), 0);
}

TEST_F(AudioDevice, ExportWritesWholeBlocksUntilStopped) {
    test::ScratchDir scratch;
    test::WorkingDirectory inside(scratch.path());
    const auto wav = test::constantWav(3000);
    ASSERT_TRUE(startMusic(wav));

    ASSERT_TRUE(startAudioExport());
    EXPECT_TRUE(audioExportRunning());
    const auto file = scratch.path() / "render" / "audio.raw";
    ASSERT_TRUE(std::filesystem::exists(file)) << "the render folder is created when missing";
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::file_size(file) >= 3 * 4096; }));
    stopAudioExport();
    EXPECT_FALSE(audioExportRunning());

    const auto size = std::filesystem::file_size(file);
    EXPECT_EQ(size % 4096, 0u);
    // Used only to let mixing go on for a while; the counts are not needed.
    countBlocksFor(150ms);
    EXPECT_EQ(std::filesystem::file_size(file), size) << "nothing is appended after stop";
    const std::string bytes = test::readFile(file.string());
    int16_t first;
    // Reads the first sample of the second block, since the first may predate the music. The wait
    // for three blocks above guarantees these bytes exist.
    std::memcpy(&first, bytes.data() + 4096, 2);
    EXPECT_EQ(first, 8000);
}

TEST_F(AudioDevice, ExportFailsWhenTheFileCannotBeOpened) {
    test::ScratchDir scratch;
    test::WorkingDirectory inside(scratch.path());
    // A plain file takes the folder's name, so neither the folder nor the audio file in it can be
    // created.
    test::writeFile((scratch.path() / "render").string(), "a file where the folder should be");
    EXPECT_FALSE(startAudioExport());
    EXPECT_FALSE(audioExportRunning());
    stopAudioExport();  // harmless without an export
}

TEST_F(AudioDevice, CaptureDeviceFeedsTheAnalyserInsteadOfTheMix) {
    const auto& devices = captureDevices();
    ASSERT_FALSE(devices.empty()) << "the dummy driver offers one capture device";
    const auto wav = test::constantWav(3000);
    ASSERT_TRUE(startMusic(wav));
    // With the analyser on the mix, volume 0 would silence the output. Hearing music below
    // therefore shows that the analyser has left the mix.
    audio().musicVolume = 0;

    ASSERT_TRUE(selectCaptureDevice(0));
    EXPECT_EQ(captureSelection(), 0);
    const uint32_t device = audio().captureDevice;
    EXPECT_NE(device, 0u);
    EXPECT_TRUE(selectCaptureDevice(0));
    EXPECT_EQ(audio().captureDevice, device) << "choosing the selected device again does nothing";

    const uint64_t analysed = audio().analysedBlocks;
    ASSERT_TRUE(waitUntil([&] { return audio().analysedBlocks > analysed + 2; })) << "capture blocks are analysed";
    const uint64_t start = watch_.blocks;
    ASSERT_TRUE(waitUntil([&] { return watch_.blocks > start + 2; }));
    EXPECT_FALSE(watch_.lastBlockSilent) << "the volume no longer changes what is heard";

    {
        test::ScratchDir scratch;
        test::WorkingDirectory inside(scratch.path());
        ASSERT_TRUE(startAudioExport());
        ASSERT_TRUE(waitUntil([&] { return std::filesystem::file_size("render/audio.raw") >= 2 * 4096; }));
        stopAudioExport();
        const std::string bytes = test::readFile("render/audio.raw");
        // The music is audible at this point, so a recording of the mix would hold nonzero bytes.
        // The wait for two blocks keeps the check from passing on an empty file.
        EXPECT_EQ(bytes.find_first_not_of('\0'), std::string::npos) << "the silent input is recorded, not the music";
    }

    selectSoundtrack();
    EXPECT_EQ(captureSelection(), -1);
    EXPECT_EQ(audio().captureDevice, 0u);
    // The volume is still 0 from above, so silence returns once the analyser is back on the mix.
    const uint64_t back = watch_.blocks;
    ASSERT_TRUE(waitUntil([&] { return watch_.blocks > back + 2; }));
    EXPECT_TRUE(watch_.lastBlockSilent) << "the analyser scales the mix again";
}

TEST_F(AudioDevice, UnusableCaptureChoiceStaysOnTheSoundtrack) {
    captureDevices();
    EXPECT_FALSE(selectCaptureDevice(99));
    EXPECT_EQ(captureSelection(), -1);

    const std::vector<std::string> listed = audio().captureDevices;
    // Index 0 is now in range but names no device, so the failure comes from opening it, unlike
    // index 99. The real list is put back before the skip, which leaves the test early.
    audio().captureDevices = {"no such capture device"};
    const bool opened = selectCaptureDevice(0);
    audio().captureDevices = listed;
    if (opened) GTEST_SKIP() << "this audio driver opens any capture device name";
    EXPECT_EQ(captureSelection(), -1);
    const auto [mixed, analysed] = countBlocksFor(200ms);
    // Only a lower bound, with one block of slack for the reads. An analyser left off the mix
    // would stay near 0 while `mixed` grew.
    EXPECT_GE(analysed + 1, mixed) << "the analyser is back on the mix";
}

}  // namespace
}  // namespace velloran
