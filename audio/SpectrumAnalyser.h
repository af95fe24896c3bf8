#pragma once
// The sound analyser's maths: one block of interleaved signed 16-bit stereo samples in, the
// 1024 x 2 sound picture (spectrum row, waveform row), the loudness ring and the block size
// out. It knows nothing of SDL: the audio thread feeds it (audio/SoundAnalysis.h), the tests
// and the benchmark call it directly.

#include <array>
#include <cstddef>
#include <cstdint>

struct kiss_fftr_state;

namespace velloran {

inline constexpr int SpectrumWidth = 1024;                                 // texels per row
inline constexpr std::size_t SpectrumBufferBytes = SpectrumWidth * 2 * 4;  // 2 rows of RGBA8
inline constexpr int LevelRingSize = 100;
inline constexpr int FullVolume = 128;  // the volume scale: sample * volume / 128

// What the shaders get from one analysed block. Row 0 (bytes 0..4095) holds the spectrum,
// row 1 the waveform; each texel repeats its value in all four bytes.
struct SoundPicture {
    std::array<uint8_t, SpectrumBufferBytes> spectrum{};
    std::array<int16_t, LevelRingSize> levelRing{};  // absolute sample values, see soundLevel
    int64_t blockBytes = 0;                          // byte length of the block

    SoundPicture();  // silence: spectrum 0, waveform 128, ring 0
};

// The value of the `sound` uniform: the mean of the ring, truncated toward zero.
int soundLevel(const std::array<int16_t, LevelRingSize>& levelRing);

class SpectrumAnalyser {
public:
    static constexpr int FftSize = 1024;

    SpectrumAnalyser();  // configures the real FFT once; nothing is allocated per block
    ~SpectrumAnalyser();
    SpectrumAnalyser(const SpectrumAnalyser&) = delete;
    SpectrumAnalyser& operator=(const SpectrumAnalyser&) = delete;

    // Analyses `byteLength` bytes of interleaved left/right signed 16-bit samples and scales
    // every complete frame in place by volume / 128 (0..128). The picture shows the signal as
    // it arrived, before scaling; the level ring sees it after scaling. A trailing odd byte
    // or half frame is left as it is.
    void analyseBlock(uint8_t* block, std::size_t byteLength, int volume);

    // Results so far. Columns and bins a short block does not reach keep their old values.
    const SoundPicture& picture() const { return picture_; }

private:
    void writeSpectrumRow(float windowSum);

    kiss_fftr_state* fftConfig_ = nullptr;
    std::array<float, FftSize> window_{};  // Hamming window by frame index, computed once
    std::array<float, FftSize> fftInput_{};
    std::array<float, (FftSize / 2 + 1) * 2> fftOutput_{};  // re, im pairs, bins 0..512
    SoundPicture picture_;
    int levelIndex_ = 0;
};

}  // namespace velloran
