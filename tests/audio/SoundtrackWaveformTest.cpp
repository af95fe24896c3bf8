/*
 * Checks how raw PCM is reduced to a lowest and highest level per bucket, and how those peaks are
 * looked up by time. encode() turns levels between -1 and 1 into bytes of a given format, which
 * computePeaks() has to turn back into the same levels. The lookup test fills a Waveform by hand
 * and needs no PCM.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <vector>

#include "audio/SoundtrackWaveform.h"

namespace velloran {
namespace {

// Interleaved PCM of `frames` frames in `format`; `value(frame, channel)` in -1..1.
std::vector<uint8_t> encode(const PcmFormat& format, std::size_t frames,
                            const std::function<double(std::size_t, int)>& value) {
    std::vector<uint8_t> out;
    const int bytes = format.bits / 8;
    for (std::size_t f = 0; f < frames; ++f) {
        for (int c = 0; c < format.channels; ++c) {
            const double v = value(f, c);
            uint32_t raw;
            if (format.isFloat) {
                const float x = static_cast<float>(v);
                std::memcpy(&raw, &x, 4);
            } else {
                const double half = std::ldexp(1.0, format.bits - 1);
                // Full scale is lopsided: in 16 bits -1.0 becomes -32768, but +1.0 would become
                // 32768, so the top is capped at 32767.
                const double scaled = std::min(half - 1, std::round(v * half));
                // Unsigned formats put silence at half the range, so 0.5 in 8 bits is 64 + 128 =
                // 192. The step through int64_t is needed because converting a negative double
                // straight to an unsigned type is undefined; this way -8192 wraps to a pattern
                // whose low bytes are right.
                raw = static_cast<uint32_t>(static_cast<int64_t>(format.isSigned ? scaled : scaled + half));
            }
            for (int i = 0; i < bytes; ++i) {
                // For two bytes the shifts are 0 then 8 in little-endian order, and 8 then 0 in
                // big-endian order.
                const int shift = 8 * (format.bigEndian ? bytes - 1 - i : i);
                out.push_back(static_cast<uint8_t>(raw >> shift));
            }
        }
    }
    return out;
}

TEST(WaveformPeaks, ASquareWaveGivesItsLevelsPerBucketInEveryFormat) {
    struct Case {
        const char* name;
        PcmFormat format;
        float tolerance;  // one step of the format
    };
    // The format's fields are bits, float, signed, big-endian and channels. Float gets no
    // tolerance because 0.5, 0.25 and 0.75 are exact in binary.
    const Case cases[] = {
        {"signed 16-bit little-endian stereo", {16, false, true, false, 2}, 1.0f / 32768},
        {"signed 16-bit big-endian mono", {16, false, true, true, 1}, 1.0f / 32768},
        {"unsigned 16-bit little-endian", {16, false, false, false, 2}, 1.0f / 32768},
        {"unsigned 8-bit", {8, false, false, false, 2}, 1.0f / 128},
        {"signed 8-bit", {8, false, true, false, 1}, 1.0f / 128},
        {"signed 32-bit", {32, false, true, false, 2}, 1e-6f},
        {"32-bit float", {32, true, true, false, 2}, 0.0f},
    };
    // Four buckets of 8 frames: +0.5, then -0.25, then half +0.75 half -0.75, then silence.
    auto square = [](std::size_t frame, int) -> double {
        switch (frame / 8) {
            case 0: return 0.5;
            case 1: return -0.25;
            // Both signs fall into one bucket, so its low and high must come from different
            // frames.
            case 2: return frame % 8 < 4 ? 0.75 : -0.75;
            default: return 0.0;
        }
    };
    const WaveformPeak expected[] = {{0.5f, 0.5f}, {-0.25f, -0.25f}, {-0.75f, 0.75f}, {0.0f, 0.0f}};
    for (const Case& c : cases) {
        const auto peaks = computePeaks(encode(c.format, 32, square), c.format, 8);
        ASSERT_EQ(peaks.size(), 4u) << c.name;
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(peaks[i].low, expected[i].low, c.tolerance) << c.name << ", bucket " << i;
            EXPECT_NEAR(peaks[i].high, expected[i].high, c.tolerance) << c.name << ", bucket " << i;
        }
    }
}

TEST(WaveformPeaks, ASineReachesItsAmplitudeInEveryFullPeriodAndChannelsAreMerged) {
    const PcmFormat stereo16{16, false, true, false, 2};
    // Left: a sine of amplitude 0.8 and period 64 frames; right: a quiet constant.
    const auto pcm = encode(stereo16, 256 + 10, [](std::size_t f, int channel) {
        // The half-frame offset means no frame hits the crest. The nearest is a half frame away
        // and reaches 0.8 x 0.9988 = 0.799, within the tolerance of 0.002. The right channel's 0.1
        // lies inside the sine's range and so leaves the full buckets unchanged.
        return channel == 0 ? 0.8 * std::sin(2 * std::numbers::pi * (f + 0.5) / 64) : 0.1;
    });
    const auto peaks = computePeaks(pcm, stereo16, 64);
    ASSERT_EQ(peaks.size(), 5u) << "four full buckets and a partial one";
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(peaks[i].low, -0.8f, 0.002f) << "bucket " << i;
        EXPECT_NEAR(peaks[i].high, 0.8f, 0.002f) << "bucket " << i;
    }
    // The partial bucket holds the rising first tenth of a period: left from its first to its
    // last frame, above the right channel's 0.1 at its end and below it at its start.
    EXPECT_NEAR(peaks[4].low, 0.8 * std::sin(2 * std::numbers::pi * 0.5 / 64), 0.001f);
    // Frame 256 begins a new period, so the ten remaining frames have phases 0.5 to 9.5 and the
    // left channel climbs from about 0.04 to 0.64.
    EXPECT_NEAR(peaks[4].high, 0.8 * std::sin(2 * std::numbers::pi * 9.5 / 64), 0.001f);
}

TEST(WaveformPeaks, NothingToReduceGivesNoPeaks) {
    const PcmFormat stereo16{16, false, true, false, 2};
    EXPECT_TRUE(computePeaks({}, stereo16).empty());
    const uint8_t partFrame[3] = {1, 2, 3};
    EXPECT_TRUE(computePeaks(partFrame, stereo16).empty()) << "less than one frame";
    // Four bytes are enough for a frame in the layouts below, so the empty results come from the
    // format or bucket size and not from missing data. Zero channels or zero frames per bucket
    // would otherwise lead to a division by zero.
    const uint8_t frame[4] = {};
    EXPECT_TRUE(computePeaks(frame, {24, false, true, false, 1}).empty()) << "unsupported layout";
    EXPECT_TRUE(computePeaks(frame, {16, false, true, false, 0}).empty()) << "no channels";
    EXPECT_TRUE(computePeaks(frame, stereo16, 0).empty()) << "no frames per bucket";
}

TEST(WaveformPeaks, PeakBetweenCoversTheBucketsOfAStretchOfTime) {
    Waveform w;
    w.frequency = 1000;  // one bucket of 10 frames = 10 ms
    w.framesPerBucket = 10;
    w.peaks = {{-0.1f, 0.1f}, {-0.2f, 0.3f}, {-0.9f, 0.0f}, {0.0f, 0.5f}};

    struct Case {
        const char* name;
        double fromMs, toMs;
        bool present;
        WaveformPeak expected;
    };
    // The four buckets cover 0 to 40 ms. From 5 to 25 ms touches buckets 0 to 2, giving the lowest
    // low, -0.9, and the highest high, 0.3. A stretch reaching outside the music is cut to it, and
    // one starting exactly at 40 ms finds nothing.
    const Case cases[] = {
        {"inside one bucket", 12, 14, true, {-0.2f, 0.3f}},
        {"across three buckets", 5, 25, true, {-0.9f, 0.3f}},
        {"starting before the music", -50, 5, true, {-0.1f, 0.1f}},
        {"running past the end", 35, 500, true, {0.0f, 0.5f}},
        {"wholly before the music", -20, -10, false, {}},
        {"past the end", 40, 50, false, {}},
        {"no time", 10, 10, false, {}},
    };
    for (const Case& c : cases) {
        const auto peak = w.peakBetween(c.fromMs, c.toMs);
        ASSERT_EQ(peak.has_value(), c.present) << c.name;
        // An absent peak was already matched against the case, and reading through the empty
        // optional would be undefined.
        if (!peak) continue;
        EXPECT_EQ(peak->low, c.expected.low) << c.name;
        EXPECT_EQ(peak->high, c.expected.high) << c.name;
    }
    EXPECT_FALSE(Waveform{}.peakBetween(0, 100)) << "no peaks";
}

}  // namespace
}  // namespace velloran
