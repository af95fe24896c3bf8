/*
 * Feeds synthetic 16-bit stereo blocks to SpectrumAnalyser and checks what it leaves behind.
 * analyseBlock applies the volume to the block in place and fills a SoundPicture: a spectrum row,
 * a waveform row and a ring of recent values that soundLevel condenses to one number. The two rows
 * come from the samples as they arrive, the ring from the samples after scaling. An analyser
 * carries its ring from one block to the next, so a test that needs a clean start builds a new
 * one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "audio/SpectrumAnalyser.h"

namespace velloran {
namespace {

// One row holds 1024 columns of four bytes, and the waveform row starts at this offset, right
// after the spectrum row.
constexpr std::size_t RowBytes = 4096;

// Interleaved stereo block; `left(i)` and `right(i)` give frame i's samples.
template <typename Left, typename Right>
std::vector<uint8_t> makeBlock(std::size_t frames, Left left, Right right) {
    std::vector<int16_t> samples(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        samples[i * 2] = left(i);
        samples[i * 2 + 1] = right(i);
    }
    std::vector<uint8_t> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

std::vector<uint8_t> constantBlock(std::size_t frames, int16_t value) {
    return makeBlock(
        frames, [=](std::size_t) { return value; }, [=](std::size_t) { return value; });
}

// The index counts 16-bit values, not frames: index 2 is the left sample of frame 1. The caller
// keeps it inside the block.
int16_t sampleAt(const std::vector<uint8_t>& block, std::size_t valueIndex) {
    int16_t value;
    std::memcpy(&value, block.data() + valueIndex * 2, 2);
    return value;
}

uint8_t spectrumTexel(const SoundPicture& picture, std::size_t column) { return picture.spectrum[column * 4]; }

uint8_t waveformTexel(const SoundPicture& picture, std::size_t column) {
    return picture.spectrum[RowBytes + column * 4];
}

bool texelsRepeatTheirValue(const SoundPicture& picture) {
    for (std::size_t t = 0; t < SpectrumBufferBytes; t += 4)
        for (std::size_t b = 1; b < 4; ++b)
            if (picture.spectrum[t + b] != picture.spectrum[t]) return false;
    return true;
}

TEST(SpectrumAnalyser, SilenceGivesEmptySpectrumFlatWaveformAndNoLevel) {
    SpectrumAnalyser analyser;
    auto block = constantBlock(1024, 0);
    analyser.analyseBlock(block.data(), block.size(), FullVolume);
    const SoundPicture& picture = analyser.picture();
    EXPECT_EQ(picture.blockBytes, 4096);
    EXPECT_TRUE(
        std::all_of(picture.spectrum.begin(), picture.spectrum.begin() + RowBytes, [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(
        std::all_of(picture.spectrum.begin() + RowBytes, picture.spectrum.end(), [](uint8_t b) { return b == 128; }));
    EXPECT_EQ(soundLevel(picture.levelRing), 0);
}

TEST(SpectrumAnalyser, FullScaleSineLightsItsBinOnly) {
    constexpr unsigned bin = 93;  // about 4 kHz, texels 411..415
    SpectrumAnalyser analyser;
    // The tone makes exactly 93 periods in 1024 samples, so it sits on the centre of its bin and
    // spreads no further than the window makes it.
    auto sine = [](std::size_t i) {
        return static_cast<int16_t>(std::lround(32767.0 * std::sin(2.0 * std::numbers::pi * bin * i / 1024.0)));
    };
    auto block = makeBlock(1024, sine, sine);
    analyser.analyseBlock(block.data(), block.size(), FullVolume);
    const SoundPicture& picture = analyser.picture();
    EXPECT_TRUE(texelsRepeatTheirValue(picture));

    int binTexels = 0;
    for (unsigned column = 0; column < 1024; ++column) {
        // Integer division maps a column to its bin: column 411 gives 8220000 / 88200 = 93, while
        // column 410 gives 92.
        const unsigned columnBin = column * 20000u / 88200u;
        const int distance = std::abs(static_cast<int>(columnBin) - static_cast<int>(bin));
        // Bins one or two away from the tone meet neither condition, because the window spills the
        // tone onto them.
        if (distance == 0) {
            ++binTexels;
            EXPECT_GE(spectrumTexel(picture, column), 250) << "column " << column;
        } else if (distance >= 3) {  // outside the Hamming main lobe: at least 40 dB down
            EXPECT_LT(spectrumTexel(picture, column), 145) << "column " << column;
        }
    }
    // A bin spans 88200 / 20000 = 4.41 columns, so at least four columns must have reached the
    // first branch.
    EXPECT_GE(binTexels, 4);
}

TEST(SpectrumAnalyser, StrongDcOffsetIsClampedToFullLevel) {
    SpectrumAnalyser analyser;
    auto block = constantBlock(1024, 32767);  // about +6 dB in bin 0
    analyser.analyseBlock(block.data(), block.size(), FullVolume);
    EXPECT_EQ(spectrumTexel(analyser.picture(), 0), 255);
}

TEST(SpectrumAnalyser, FullScaleSquareWaveGivesFullLevel) {
    SpectrumAnalyser analyser;
    // The sign flips every 50 frames, so positive and negative values would largely cancel in a
    // signed mean; only the magnitudes average to 32767.
    auto square = [](std::size_t i) { return static_cast<int16_t>((i / 50) % 2 ? -32767 : 32767); };
    auto block = makeBlock(1024, square, square);
    analyser.analyseBlock(block.data(), block.size(), FullVolume);
    EXPECT_EQ(soundLevel(analyser.picture().levelRing), 32767);
}

TEST(SpectrumAnalyser, WaveformRowShowsTheLeftChannel) {
    struct Case {
        int16_t left;
        uint8_t texel;
    };
    // The texel is left / 256 + 128, with the quotient rounded toward zero: -255 / 256 is 0 and
    // gives 128, while -256 gives 127. The right channel is held at -32768, which would pull the
    // texels down if it were mixed in.
    const Case cases[] = {{-32768, 0}, {-256, 127}, {-255, 128}, {0, 128}, {255, 128}, {256, 129}, {32767, 255}};
    for (const Case& c : cases) {
        SpectrumAnalyser analyser;
        auto block = makeBlock(
            1024, [&](std::size_t) { return c.left; }, [](std::size_t) { return int16_t{-32768}; });
        analyser.analyseBlock(block.data(), block.size(), FullVolume);
        EXPECT_EQ(waveformTexel(analyser.picture(), 0), c.texel) << "left sample " << c.left;
        EXPECT_EQ(waveformTexel(analyser.picture(), 1023), c.texel) << "left sample " << c.left;
    }
}

TEST(SpectrumAnalyser, VolumeZeroSilencesOutputButNotThePicture) {
    // The values run from -31000 to 1023 * 61 - 31000 = 31403, inside the 16-bit range. The
    // arithmetic is unsigned and wraps for small i, and the cast brings the negative value back.
    auto ramp = [](std::size_t i) { return static_cast<int16_t>(i * 61 - 31000); };
    auto reference = makeBlock(1024, ramp, ramp);
    auto muted = reference;
    SpectrumAnalyser full;
    SpectrumAnalyser silent;
    full.analyseBlock(reference.data(), reference.size(), FullVolume);
    silent.analyseBlock(muted.data(), muted.size(), 0);

    EXPECT_TRUE(std::all_of(muted.begin(), muted.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(silent.picture().spectrum, full.picture().spectrum);
    EXPECT_EQ(soundLevel(silent.picture().levelRing), 0);
    EXPECT_GT(soundLevel(full.picture().levelRing), 0);
}

TEST(SpectrumAnalyser, VolumeScalingTruncatesTowardZero) {
    struct Case {
        int16_t sample;
        int volume;
        int16_t scaled;
    };
    // The result is sample * volume / 128 with the volume limited to 0..128. For -3 at 64 that is
    // -192 / 128 = -1, where a right shift would give -2. The product needs more than 16 bits:
    // -32768 * 128 is -4194304.
    const Case cases[] = {{3, 64, 1},          {-3, 64, -1},        {-1, 127, 0},      {255, 1, 1},
                          {-255, 1, -1},       {32767, 127, 32511}, {-32768, 1, -256}, {-32768, 128, -32768},
                          {12345, 128, 12345}, {100, 0, 0},         {1000, 300, 1000}, {1000, -5, 0}};
    for (const Case& c : cases) {
        SpectrumAnalyser analyser;
        auto block = constantBlock(4, c.sample);
        analyser.analyseBlock(block.data(), block.size(), c.volume);
        for (std::size_t v = 0; v < 8; ++v)
            ASSERT_EQ(sampleAt(block, v), c.scaled) << c.sample << " at volume " << c.volume << ", value " << v;
    }
}

TEST(SpectrumAnalyser, LevelRingContinuesAcrossShortBlocks) {
    SpectrumAnalyser analyser;
    auto first = constantBlock(30, 1000);   // 60 values: slots 0..59
    auto second = constantBlock(30, 2000);  // slots 60..99, then wraps to 0..19
    analyser.analyseBlock(first.data(), first.size(), FullVolume);
    analyser.analyseBlock(second.data(), second.size(), FullVolume);
    const auto& ring = analyser.picture().levelRing;
    EXPECT_EQ(ring[0], 2000);
    EXPECT_EQ(ring[19], 2000);
    EXPECT_EQ(ring[20], 1000);
    EXPECT_EQ(ring[59], 1000);
    EXPECT_EQ(ring[60], 2000);
    // The ring now holds 60 values of 2000 and 40 of 1000, and the mean is 160000 / 100 = 1600.
    EXPECT_EQ(soundLevel(ring), 1600);
}

// The magnitude of -32768 is 32768, one more than int16_t can hold, and the expected level is the
// value it wraps to.
TEST(SpectrumAnalyser, LevelOfMostNegativeSampleStaysNegative) {
    SpectrumAnalyser analyser;
    auto block = constantBlock(1024, -32768);
    analyser.analyseBlock(block.data(), block.size(), FullVolume);
    EXPECT_EQ(analyser.picture().levelRing[0], -32768);
    EXPECT_EQ(soundLevel(analyser.picture().levelRing), -32768);
}

// Blocks this small never come from the audio device, but they must not read past their end
// (the sanitizer build checks that) nor divide by zero.
TEST(SpectrumAnalyser, TinyBlocksStayInsideTheirBytes) {
    struct Case {
        const char* name;
        std::size_t bytes;
        int64_t expectedRingValues;
    };
    // A ring slot is filled for each complete 16-bit value, so the count is the byte count halved
    // and rounded down: 7 bytes give 3.
    const Case cases[] = {{"empty", 0, 0},     {"one byte", 1, 0},         {"one value", 2, 1},
                          {"one frame", 4, 2}, {"frame and a half", 7, 3}, {"two frames", 8, 4}};
    for (const Case& c : cases) {
        SpectrumAnalyser analyser;
        std::vector<uint8_t> block(c.bytes, 0x10);  // every value 0x1010 = 4112
        analyser.analyseBlock(block.data(), block.size(), 64);
        const SoundPicture& picture = analyser.picture();
        EXPECT_EQ(picture.blockBytes, static_cast<int64_t>(c.bytes)) << c.name;
        const auto ringValues =
            std::count_if(picture.levelRing.begin(), picture.levelRing.end(), [](int16_t v) { return v != 0; });
        EXPECT_EQ(ringValues, c.expectedRingValues) << c.name;
        // The waveform needs one whole frame. It shows 4112 / 256 + 128 = 144 from the unscaled
        // sample; the scaled 2056 would give 136.
        if (c.bytes >= 4) EXPECT_EQ(waveformTexel(picture, 0), 4112 / 256 + 128) << c.name;
        if (c.bytes == 7) EXPECT_EQ(sampleAt(block, 2), 4112) << c.name << ": half frame left unscaled";
        EXPECT_TRUE(texelsRepeatTheirValue(picture)) << c.name;
    }
}

// Frame 0 lands on the first column and the last frame on the last one; a column between them that
// receives no frame keeps the flat value 128.
TEST(SpectrumAnalyser, ShortBlockSpreadsFramesOverAllColumns) {
    SpectrumAnalyser analyser;
    auto block = makeBlock(
        2, [](std::size_t i) { return static_cast<int16_t>(i ? 32767 : -32768); },
        [](std::size_t) { return int16_t{0}; });
    analyser.analyseBlock(block.data(), block.size(), FullVolume);
    EXPECT_EQ(waveformTexel(analyser.picture(), 0), 0);
    EXPECT_EQ(waveformTexel(analyser.picture(), 1023), 255);
    EXPECT_EQ(waveformTexel(analyser.picture(), 500), 128);  // untouched
}

}  // namespace
}  // namespace velloran
