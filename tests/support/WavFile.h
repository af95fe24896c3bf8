#pragma once
// Builds small PCM WAV files in memory for the audio tests.

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace velloran::test {

// A 16-bit PCM WAV of `frames` frames; `sample(frame, channel)` gives each value.
inline std::vector<uint8_t> makeWav(std::size_t frames, int channels, int rate,
                                    const std::function<int16_t(std::size_t, int)>& sample) {
    std::vector<uint8_t> out;
    auto put = [&](const void* data, std::size_t size) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        out.insert(out.end(), bytes, bytes + size);
    };
    auto put32 = [&](uint32_t v) { put(&v, 4); };
    auto put16 = [&](uint16_t v) { put(&v, 2); };
    const uint32_t dataBytes = static_cast<uint32_t>(frames * channels * 2);
    put("RIFF", 4);
    put32(36 + dataBytes);
    put("WAVEfmt ", 8);
    put32(16);
    put16(1);  // PCM
    put16(static_cast<uint16_t>(channels));
    put32(static_cast<uint32_t>(rate));
    put32(static_cast<uint32_t>(rate * channels * 2));
    put16(static_cast<uint16_t>(channels * 2));
    put16(16);
    put("data", 4);
    put32(dataBytes);
    for (std::size_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) put16(static_cast<uint16_t>(sample(f, c)));
    return out;
}

// A stereo 44.1 kHz WAV holding one constant value for `milliseconds`.
inline std::vector<uint8_t> constantWav(int milliseconds, int16_t value = 8000) {
    return makeWav(static_cast<std::size_t>(44100) * milliseconds / 1000, 2, 44100,
                   [=](std::size_t, int) { return value; });
}

}  // namespace velloran::test
