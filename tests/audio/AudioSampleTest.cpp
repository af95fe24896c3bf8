/*
 * Checks how an audio sample gets its duration, plays over the music and is stored. sampleOf()
 * builds samples from bytes in memory, and the duration and playback tests take the open mixer's
 * format from MixerTest. Playback ends through a timer that also restores the ducked music volume,
 * so those tests poll with waitUntil(). The storage tests work in a scratch folder and compare
 * what was loaded with what was saved.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL_mixer.h>

#include "audio/AudioSample.h"
#include "persistence/BinaryStream.h"
#include "persistence/JsonValue.h"
#include "persistence/LoadError.h"
#include "persistence/SaveError.h"
#include "tests/audio/MixerEnvironment.h"
#include "tests/support/WavFile.h"
#include "tests/support/TestSupport.h"

namespace velloran {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

std::unique_ptr<AudioSample> sampleOf(const std::vector<uint8_t>& wav, const std::string& name = "sample.wav") {
    return std::make_unique<AudioSample>(name, wav.data(), wav.size());
}

// An argument of -1 asks SDL_mixer for the volume without changing it.
int musicVolume() { return Mix_VolumeMusic(-1); }

using AudioSampleDuration = test::MixerTest;

class AudioSamplePlayback : public test::MixerTest {
protected:
    void TearDown() override {
        // The test's samples are already destroyed here, but an end timer may still be pending.
        // The music volume belongs to the whole mixer, so waiting for full volume keeps one test's
        // ducking out of the next.
        Mix_HaltChannel(-1);
        EXPECT_TRUE(waitUntil([] { return musicVolume() == MIX_MAX_VOLUME; })) << "every sample ended";
    }
};

TEST_F(AudioSampleDuration, FollowsTheDecodedLength) {
    struct Case {
        const char* name;
        std::size_t frames;
        int channels;
        int rate;
        int32_t expectedMs;
        int32_t tolerance;  // resampling may add or drop a few frames
    };
    // The expected time is frames x 1000 / rate, such as 4410 x 1000 / 22050 = 200 ms. The minute
    // decodes to 60 x 44100 x 4 = 10,584,000 bytes in the output format; 500 times that is
    // 5,292,000,000, past the 32-bit limit of 4,294,967,296.
    const Case cases[] = {
        {"half a second in the output format", 22050, 2, 44100, 500, 0},
        {"mono at 22.05 kHz", 4410, 1, 22050, 200, 2},
        {"a minute of 8 kHz mono (over 4 GiB x 500 in 32 bits)", 8000 * 60, 1, 8000, 60000, 2},
    };
    for (const Case& c : cases) {
        auto sample = sampleOf(test::makeWav(c.frames, c.channels, c.rate, [](std::size_t, int) { return 100; }));
        ASSERT_NE(sample->chunk(), nullptr) << c.name;
        EXPECT_NEAR(sample->durationMs, c.expectedMs, c.tolerance) << c.name;
    }
}

TEST_F(AudioSampleDuration, ArithmeticIsSixtyFourBit) {
    EXPECT_EQ(sampleDurationMs(176400, 2, 44100), 1000);
    // 2^33 bytes would become 0 if cut to 32 bits. 8,589,934,592 x 1000 / 176400 is 48,695,774.3,
    // and the fraction is dropped.
    EXPECT_EQ(sampleDurationMs(uint64_t{1} << 33, 2, 44100), 48695774);
    // Zero channels would make the divisor zero, so the result is 0 instead.
    EXPECT_EQ(sampleDurationMs(1000, 0, 44100), 0);
}

TEST_F(AudioSampleDuration, UndecodableBytesAreKeptWithoutSound) {
    const std::vector<uint8_t> garbage(300, 0x42);
    auto sample = sampleOf(garbage, "broken.wav");
    EXPECT_EQ(sample->chunk(), nullptr);
    EXPECT_EQ(sample->durationMs, 0);
    EXPECT_EQ(sample->audioBuffer.data, garbage);
}

TEST_F(AudioSamplePlayback, PlayingTwiceStartsOnce) {
    auto sample = sampleOf(test::constantWav(250));
    sample->play();
    sample->play();
    EXPECT_TRUE(sample->playing());
    EXPECT_EQ(Mix_Playing(-1), 1);
    EXPECT_EQ(musicVolume(), DuckedMusicVolume);

    ASSERT_TRUE(waitUntil([&] { return !sample->playing(); }));
    sample->play();
    EXPECT_TRUE(sample->playing()) << "it starts again once its end timer has fired";
    // The end timer and the mixer's channel need not finish in step, so the old channel may still
    // be counted beside the new one.
    EXPECT_GE(Mix_Playing(-1), 1);
}

TEST_F(AudioSamplePlayback, EachSampleEndsAndTheLastRestoresTheMusic) {
    auto shortSample = sampleOf(test::constantWav(120), "short.wav");
    auto longSample = sampleOf(test::constantWav(450), "long.wav");
    shortSample->play();
    longSample->play();
    EXPECT_EQ(Mix_Playing(-1), 2);

    ASSERT_TRUE(waitUntil([&] { return !shortSample->playing(); }));
    EXPECT_TRUE(longSample->playing());
    EXPECT_EQ(musicVolume(), DuckedMusicVolume) << "still ducked while the long one sounds";

    ASSERT_TRUE(waitUntil([&] { return !longSample->playing(); })) << "the second sample has its own end timer";
    // There is no polling here: the volume must already be restored when playing() turns false.
    EXPECT_EQ(musicVolume(), MIX_MAX_VOLUME);
}

TEST_F(AudioSamplePlayback, UndecodableSampleEndsAtOnce) {
    const std::vector<uint8_t> garbage(64, 7);
    auto sample = sampleOf(garbage, "broken.wav");
    sample->play();
    EXPECT_EQ(Mix_Playing(-1), 0);
    // Without a chunk no channel is taken, yet the playing state still has to clear, well before
    // waitUntil()'s default of 5 s.
    EXPECT_TRUE(waitUntil([&] { return !sample->playing(); }, 500ms));
}

TEST_F(AudioSamplePlayback, SampleDeletedWhilePlayingStillEndsItsDucking) {
    auto sample = sampleOf(test::constantWav(150));
    sample->play();
    sample.reset();
    EXPECT_EQ(Mix_Playing(-1), 0) << "its sound stops with it";
    // TearDown checks that the pending timer still restored the music volume.
}

class AudioSampleFiles : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the folder's path is ready for
    // inside_ and scratch_ outlives it.
    test::ScratchDir scratch_;
    test::WorkingDirectory inside_{scratch_.path()};
    std::vector<uint8_t> wav_ = test::constantWav(100, 1234);
};

TEST_F(AudioSampleFiles, CompleteJsonEmbedsTheBytes) {
    auto sample = sampleOf(wav_, "resources/hit.wav");
    JsonValue json = sample->toJson(false);
    EXPECT_EQ(json.size(), 2);
    EXPECT_EQ(json.member("name").toText(), "resources/hit.wav");
    EXPECT_EQ(json.member("audio_buffer").kind(), JsonValue::Kind::String);

    // No resources/hit.wav is written here, so the loaded bytes can come from the JSON text alone.
    JsonValue reparsed = JsonValue::parse(json.dump());
    AudioSample loaded(reparsed);
    EXPECT_EQ(loaded.name, "resources/hit.wav");
    EXPECT_EQ(loaded.audioBuffer.data, wav_);
    EXPECT_EQ(loaded.durationMs, sample->durationMs);
    EXPECT_NE(loaded.chunk(), nullptr);
}

TEST_F(AudioSampleFiles, ProjectJsonRewritesTheSourceFileAndReadsItBack) {
    test::writeFile("hit.wav", std::string(wav_.begin(), wav_.end()));
    AudioSample sample("hit.wav");
    EXPECT_EQ(sample.audioBuffer.data, wav_);
    EXPECT_GT(sample.durationMs, 0);

    // Changing the file first shows that toJson(true) writes the bytes held in memory back to the
    // sample's path.
    test::writeFile("hit.wav", "changed on disk");
    JsonValue json = sample.toJson(true);
    EXPECT_EQ(json.size(), 1);
    EXPECT_FALSE(json.hasKey("audio_buffer"));
    EXPECT_EQ(test::readFile("hit.wav"), std::string(wav_.begin(), wav_.end()));

    AudioSample loaded(json);
    EXPECT_EQ(loaded.audioBuffer.data, wav_);
    EXPECT_EQ(loaded.durationMs, sample.durationMs);
}

TEST_F(AudioSampleFiles, MissingFilesAndUnwritableTargets) {
    // A missing file named directly gives an empty sample, whereas JSON with a name and no
    // embedded bytes must find its file or throw.
    AudioSample fromMissingFile("missing.wav");
    EXPECT_TRUE(fromMissingFile.audioBuffer.empty());
    EXPECT_EQ(fromMissingFile.chunk(), nullptr);

    JsonValue onlyName{{"name", "missing.wav"}};
    // The braces matter: AudioSample(onlyName) as a statement would declare a variable called
    // onlyName.
    EXPECT_THROW(AudioSample{onlyName}, LoadError);

    auto sample = sampleOf(wav_, "no-such-folder/hit.wav");
    EXPECT_THROW(sample->toJson(true), SaveError);
}

TEST_F(AudioSampleFiles, BinaryRecordRoundTripsAndKeepsUndecodableBytes) {
    const std::vector<uint8_t> garbage(10, 0xee);
    auto good = sampleOf(wav_, "good.wav");
    auto broken = sampleOf(garbage, "broken.ogg");
    BinaryWriter out;
    good->writeBinary(out);
    broken->writeBinary(out);
    // This marker behind the two records reads back as -77 only if both loads consumed exactly
    // what was written, undecodable bytes included.
    out.writeInt32(-77);

    BinaryReader in(out.bytes().data(), out.bytes().size());
    AudioSample goodBack(in);
    AudioSample brokenBack(in);
    EXPECT_EQ(in.readInt32(), -77) << "the reader stops right behind each record";
    EXPECT_EQ(goodBack.name, "good.wav");
    EXPECT_EQ(goodBack.audioBuffer.data, wav_);
    EXPECT_EQ(goodBack.durationMs, good->durationMs);
    EXPECT_FALSE(goodBack.playing());
    EXPECT_EQ(brokenBack.name, "broken.ogg");
    EXPECT_EQ(brokenBack.audioBuffer.data, garbage);
    EXPECT_EQ(brokenBack.durationMs, 0);
}

}  // namespace
}  // namespace velloran
