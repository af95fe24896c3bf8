/*
 * Decodes WAV bytes through the open mixer into waveform peaks and checks the cache that serves
 * them. The cache's of() returns null until a waveform is ready, so its tests call it repeatedly
 * through waitUntil(). Bucket counts differ between the pieces of music, which shows whose
 * waveform came back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "audio/SoundtrackWaveform.h"
#include "platform/ShellState.h"
#include "tests/audio/MixerEnvironment.h"
#include "tests/support/WavFile.h"

namespace velloran {
namespace {

using test::waitUntil;
using WaveformDecode = test::MixerTest;
using SoundtrackWaveformCache = test::MixerTest;

// A stereo WAV in the mixer's own format whose buckets alternate between +level and -level.
std::vector<uint8_t> alternatingWav(std::size_t buckets, int16_t level) {
    return test::makeWav(buckets * WaveformFramesPerBucket, 2, 44100, [=](std::size_t frame, int) {
        // Dividing by the bucket size gives the bucket number, whose parity picks the sign; the
        // value is constant within a bucket.
        return static_cast<int16_t>(frame / WaveformFramesPerBucket % 2 == 0 ? level : -level);
    });
}

TEST_F(WaveformDecode, AWavThroughTheMixerGivesItsPeaks) {
    const auto waveform = decodeWaveform(alternatingWav(40, 16384), shell().audioSpec);
    ASSERT_TRUE(waveform);
    ASSERT_EQ(waveform->peaks.size(), 40u);
    EXPECT_EQ(waveform->frequency, 44100);
    for (std::size_t i = 0; i < waveform->peaks.size(); ++i) {
        // 16384 / 32768 is 0.5. Low and high are equal because a bucket holds one value; a shift
        // by a single frame would mix both signs and pull them apart.
        const float level = i % 2 == 0 ? 0.5f : -0.5f;
        EXPECT_FLOAT_EQ(waveform->peaks[i].low, level) << "bucket " << i;
        EXPECT_FLOAT_EQ(waveform->peaks[i].high, level) << "bucket " << i;
    }
}

TEST_F(WaveformDecode, EmptyOrUndecodableMusicHasNoWaveform) {
    const std::vector<uint8_t> garbage(4096, 0x5A);
    EXPECT_FALSE(decodeWaveform({}, shell().audioSpec));
    EXPECT_FALSE(decodeWaveform(garbage, shell().audioSpec));
}

TEST_F(SoundtrackWaveformCache, DecodesEachSoundtrackOnceAndFollowsNewMusic) {
    SoundtrackWaveform cache;
    const auto first = alternatingWav(10, 8000);
    const auto second = alternatingWav(30, 8000);
    const AudioSpec& mixerFormat = shell().audioSpec;

    EXPECT_EQ(cache.of({}, mixerFormat), nullptr);
    ASSERT_TRUE(waitUntil([&] { return cache.of(first, mixerFormat) != nullptr; }));
    const Waveform* decoded = cache.of(first, mixerFormat);
    EXPECT_EQ(decoded->peaks.size(), 10u);
    // Comparing pointers shows that the cached object itself is returned, not an equal one decoded
    // anew.
    EXPECT_EQ(cache.of(first, mixerFormat), decoded) << "the same bytes are not decoded again";

    ASSERT_TRUE(waitUntil([&] {
        const Waveform* w = cache.of(second, mixerFormat);
        // The size is checked too, so a leftover waveform of the first music, with 10 buckets,
        // would not end the wait.
        return w && w->peaks.size() == 30u;
    })) << "new music replaces the waveform";

    const std::vector<uint8_t> garbage(4096, 0x5A);
    cache.of(garbage, mixerFormat);
    // A false result is the expected one: no poll within 300 ms may find a waveform, including the
    // one of the previous music.
    EXPECT_FALSE(waitUntil([&] { return cache.of(garbage, mixerFormat) != nullptr; }, std::chrono::milliseconds(300)))
        << "undecodable music draws nothing";
}

TEST_F(SoundtrackWaveformCache, MusicReplacedWhileDecodingNeverShowsTheOldWaveform) {
    SoundtrackWaveform cache;
    const auto slow = alternatingWav(4000, 8000);  // about 23 s of music
    const auto quick = alternatingWav(3, 8000);
    cache.of(slow, shell().audioSpec);
    ASSERT_TRUE(waitUntil([&] { return cache.of(quick, shell().audioSpec) != nullptr; }));
    // Repeated calls give a late result of the slow decode the chance to appear, which would show
    // as 4000 peaks.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(cache.of(quick, shell().audioSpec)->peaks.size(), 3u);
}

}  // namespace
}  // namespace velloran
