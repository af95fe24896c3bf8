#pragma once
// A ShaderToy Sound pass played out on the GPU: its mainSound is evaluated for every sample of
// a stretch of time, blocks of 512 x 512 samples at a time drawn into a float target and read
// back, and the result becomes 16-bit stereo PCM. Needs a current GL context.
//
// mainSound is taken in both of ShaderToy's forms: vec2 mainSound(int samp, float time) and the
// older vec2 mainSound(float time). Values are clamped to -1 .. 1.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velloran {

class Demo;
class ShaderProgram;
struct ShaderToyImport;

inline constexpr int ShaderToySoundRate = 44100;
// The longest sound a Sound pass is played out for: 20 minutes of 16-bit stereo are about 200 MB
// of samples and as much again as WAV bytes, held at once.
inline constexpr double MaxSoundPassSeconds = 1200.0;

// Why a Sound pass cannot be played out for `seconds` ("a Sound pass plays at most 1200 seconds
// (20 minutes); 100000 seconds were asked for"), or nothing.
std::optional<std::string> soundPassLengthProblem(double seconds);

struct SoundPassResult {
    std::vector<int16_t> pcm;  // interleaved left, right; empty when the pass did not build
    std::string log;           // the compiler's messages when it did not
};

// `seconds` of the pass (Common code first, numbered as the import numbers it) at `rate`. A
// length soundPassLengthProblem refuses gives no samples and the reason as the log.
SoundPassResult renderSoundPass(std::string_view common, std::string_view code, double seconds,
                                int rate = ShaderToySoundRate);

// Renders the import's Sound pass, if it has one, for `seconds` into its WAV bytes (44.1 kHz,
// 16-bit stereo). A pass that does not build leaves the import without a soundtrack and adds a
// note with the compiler's first message. Callers check the length first
// (soundPassLengthProblem): a refused length leaves the import without a soundtrack too.
void renderShaderToySoundtrack(ShaderToyImport& import, double seconds);

// The GLSL the pass is compiled from (for messages and tests).
std::string soundPassSource(std::string_view common, std::string_view code);

// Whether a program's fragment text is a Sound pass's: it names mainSound (the import keeps a
// Sound pass as a program whose picture shows its first samples).
bool namesMainSound(std::string_view fragmentSource);

// "Render soundtrack": the program's mainSound played out for the project's length (its end
// beat at its tempo) becomes the soundtrack: the project's music, and every data file that held
// the soundtrack as it was (the import keeps a copy as "resources/<shader>.wav"), get the new
// WAV bytes. Returns why nothing changed (no mainSound, or the compiler's first message).
std::optional<std::string> renderProgramSoundtrack(Demo& demo, const ShaderProgram& program);

// Whether the pass's mainSound is the older form, which takes the time alone
// (vec2 mainSound(float time)) rather than the sample's number and time.
bool soundPassTakesTimeOnly(std::string_view code);

}  // namespace velloran
