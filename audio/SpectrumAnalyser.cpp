#include "audio/SpectrumAnalyser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include <kiss_fftr.h>

namespace velloran {

namespace {

constexpr std::size_t RowBytes = SpectrumWidth * 4;
constexpr int LastColumn = SpectrumWidth - 1;

float hammingWindow(std::size_t frameIndex) {
    const double cosine = std::cos(2.0 * std::numbers::pi * static_cast<double>(frameIndex) / 1023.0);
    return 0.54f - 0.46f * static_cast<float>(cosine);
}

void setTexel(uint8_t* row, std::size_t column, uint8_t value) { std::memset(row + column * 4, value, 4); }

int16_t loadSample(const uint8_t* at) {
    int16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void storeSample(uint8_t* at, int16_t value) { std::memcpy(at, &value, sizeof value); }

// Truncates toward zero like the integer division it stands for.
int16_t scaleSample(int16_t sample, int volume) { return static_cast<int16_t>(sample * volume / FullVolume); }

// Level of one FFT bin on a 0..255 scale spanning -90 dB to 0 dB of full scale. Values above
// 0 dB (possible with a strong DC offset) are clamped instead of wrapping around.
uint8_t binLevel(float re, float im, float windowSum) {
    const float magnitude = std::sqrt(re * re + im * im);
    const float decibels = 20.0f * std::log10(magnitude / (0.5f * windowSum));
    const float level = (std::max(-90.0f, decibels) + 90.0f) * 255.0f / 90.0f;
    if (!(level > 0.0f)) return 0;  // also catches NaN
    if (level >= 255.0f) return 255;
    return static_cast<uint8_t>(level);
}

}  // namespace

SoundPicture::SoundPicture() {
    spectrum.fill(0);
    std::memset(spectrum.data() + RowBytes, 128, RowBytes);
}

int soundLevel(const std::array<int16_t, LevelRingSize>& levelRing) {
    int sum = 0;
    for (int16_t value : levelRing) sum += value;
    return sum / LevelRingSize;
}

SpectrumAnalyser::SpectrumAnalyser() : fftConfig_(kiss_fftr_alloc(FftSize, 0, nullptr, nullptr)) {
    for (std::size_t i = 0; i < window_.size(); ++i) window_[i] = hammingWindow(i);
}

SpectrumAnalyser::~SpectrumAnalyser() { kiss_fftr_free(fftConfig_); }

void SpectrumAnalyser::analyseBlock(uint8_t* block, std::size_t byteLength, int volume) {
    volume = std::clamp(volume, 0, FullVolume);  // louder would wrap the 16-bit samples
    picture_.blockBytes = static_cast<int64_t>(byteLength);
    const std::size_t values = byteLength / 2;
    const std::size_t frames = values / 2;
    uint8_t* waveformRow = picture_.spectrum.data() + RowBytes;

    float windowSum = 0.0f;
    for (std::size_t i = 0; i < frames; ++i) {
        uint8_t* frame = block + i * 4;
        const int16_t left = loadSample(frame);
        const std::size_t column = frames > 1 ? i * LastColumn / (frames - 1) : 0;
        setTexel(waveformRow, column, static_cast<uint8_t>(left / 256 + 128));
        const float w = i < window_.size() ? window_[i] : hammingWindow(i);
        fftInput_[column] = static_cast<float>(left) * (1.0f / 32768.0f) * w;
        windowSum += w;
        storeSample(frame, scaleSample(left, volume));
        storeSample(frame + 2, scaleSample(loadSample(frame + 2), volume));
    }

    // Without a single frame there is nothing new to transform (and no window to normalise by).
    if (frames > 0) {
        kiss_fftr(fftConfig_, fftInput_.data(), reinterpret_cast<kiss_fft_cpx*>(fftOutput_.data()));
        writeSpectrumRow(windowSum);
    }

    const std::size_t ringValues = std::min<std::size_t>(values, LevelRingSize);
    for (std::size_t v = 0; v < ringValues; ++v) {
        const int sample = loadSample(block + v * 2);
        // The absolute value of -32768 does not fit and stays -32768.
        picture_.levelRing[levelIndex_] = static_cast<int16_t>(sample < 0 ? -sample : sample);
        levelIndex_ = (levelIndex_ + 1) % LevelRingSize;
    }
}

// Row 0 spans 0 Hz to about 10 kHz: each bin of about 43 Hz covers about 4.4 texels, so the
// level is computed once per bin and repeated across its texels.
void SpectrumAnalyser::writeSpectrumRow(float windowSum) {
    uint8_t* spectrumRow = picture_.spectrum.data();
    unsigned previousBin = ~0u;
    uint8_t level = 0;
    for (unsigned column = 0; column < static_cast<unsigned>(SpectrumWidth); ++column) {
        const unsigned bin = column * 20000u / 88200u;
        if (bin != previousBin) {
            level = binLevel(fftOutput_[bin * 2], fftOutput_[bin * 2 + 1], windowSum);
            previousBin = bin;
        }
        setTexel(spectrumRow, column, level);
    }
}

}  // namespace velloran
