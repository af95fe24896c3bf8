#pragma once
// A ShaderToy Sound pass played out on the GPU: its mainSound is evaluated for every sample of
// a stretch of time, blocks of 512 x 512 samples at a time drawn into a float target and read
// back, and the result becomes 16-bit stereo PCM. Needs a current GL context.
//
// mainSound is taken in both of ShaderToy's forms: vec2 mainSound(int samp, float time) and the
// older vec2 mainSound(float time). Values are clamped to -1 .. 1.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velloran {

struct ShaderToyImport;

inline constexpr int ShaderToySoundRate = 44100;

struct SoundPassResult {
    std::vector<int16_t> pcm;  // interleaved left, right; empty when the pass did not build
    std::string log;           // the compiler's messages when it did not
};

// `seconds` of the pass (Common code first, numbered as the import numbers it) at `rate`.
SoundPassResult renderSoundPass(std::string_view common, std::string_view code, double seconds,
                                int rate = ShaderToySoundRate);

// Renders the import's Sound pass, if it has one, for `seconds` into its WAV bytes (44.1 kHz,
// 16-bit stereo). A pass that does not build leaves the import without a soundtrack and adds a
// note with the compiler's first message.
void renderShaderToySoundtrack(ShaderToyImport& import, double seconds);

// The GLSL the pass is compiled from (for messages and tests).
std::string soundPassSource(std::string_view common, std::string_view code);

// Whether the pass's mainSound is the older form, which takes the time alone
// (vec2 mainSound(float time)) rather than the sample's number and time.
bool soundPassTakesTimeOnly(std::string_view code);

}  // namespace velloran
