#pragma once
// Fragment sources in the common "mainImage" convention, made into what the driver compiles.
// No GL here: the caller queries the driver once and passes what it offers as a GlslTarget.
//
// A source is in the convention when its text (outside comments and preprocessor lines)
// defines a function mainImage and no function main. A main counts only where the driver
// certainly compiles it: not inside an #if, #ifdef or #ifndef block whose branch depends on a
// name the driver does not define (pasted code often keeps a main for its author's own build
// behind such a guard, which ShaderToy never enables). Conditions the text settles itself, such
// as "#ifndef GL_ES", "#if 1" or the #else of a name nobody defines, are followed.
//
// Such a source is handed to the driver as
//
//   prologue   #version, the extensions the driver has, every ShaderToy input, the output
//   #line      so the driver counts the user's lines from 1 again
//   the text   with its own #version line (or the whole ShaderToy header) blanked out
//   epilogue   void main() { mainImage(fragColor, gl_FragCoord.xy); }
//
// The user's text is never changed; only the driver's copy differs, and only on the blanked
// lines, so every compile message keeps the line numbers the user sees. Any other source goes
// to the driver exactly as written.
//
// A source that starts with the ShaderToy header is first compiled as written, with the
// header's own meaning (iResolution a vec2, iMouse a constant vec2, fragCoord a macro usable
// anywhere): projects have been written against it for a long time. Only when that fails and
// the source is in the convention is the prologue form tried, which then also keeps the
// Velloran names the header declared (sound, beat, tex, resolution) and gets tex1 .. tex3, which
// the header's iChannel defines pointed at.

#include <array>
#include <ctime>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace velloran {

// What the driver offers the prologue.
struct GlslTarget {
    int version = 150;                    // the "#version" of the prologue: 150 or 330
    std::vector<std::string> extensions;  // enabled by the prologue
};

// The highest GLSL version from 1.50 up to 3.30 that a context reporting
// `shadingLanguageVersion` (GL_SHADING_LANGUAGE_VERSION, e.g. "4.50 (Core Profile) Mesa")
// compiles; 150 when the text cannot be read.
int shaderToyGlslVersion(std::string_view shadingLanguageVersion);

// The target for a driver with this version text and these extensions: the version above and
// the extensions that widen what pasted shaders may use (C-style initialisers, and the bit
// casts a 1.50 context lacks), each only when the driver has it.
GlslTarget chooseGlslTarget(std::string_view shadingLanguageVersion, const std::vector<std::string>& driverExtensions);

// True when `source` defines mainImage (as a function, or as a macro ShaderToy's main expands)
// and does not define main.
bool usesMainImageConvention(std::string_view source);

// True when the code of `source` as the driver compiles it (comments, preprocessor lines and
// blocks the driver skips left out) holds the tokens of `sequence` one after another:
// identifiers whole, punctuation one character each, blanks and line breaks between them free.
// A scan in one pass over the text, whatever its length.
bool hasCodeTokens(std::string_view source, std::initializer_list<std::string_view> sequence);

// Ends the last line of `text` so that whatever is appended starts a line of its own: a line
// feed after an unended line, and an empty line after one a backslash continues.
void endLastLine(std::string& text);

// The text a program is compiled from when a shared source (ShaderToy's Common code) goes in
// front of its own: `common` numbered as source string 1 from SharedSourceFirstLine
// (ShaderErrors.h), then `source` numbered as string 0 from line 1 again, so messages tell the
// text they are in and keep the lines of the user's own text. A leading
// #version line of `source` stays first. The directives are written in the GLSL 3.30 sense;
// the mainImage form (driverFragmentSource) gives them the driver's.
std::string withCommonSource(std::string_view common, std::string_view source);

// True when `source` starts with the ShaderToy header byte for byte.
bool startsWithShaderToyHeader(std::string_view source);

// The driver's form of a fragment source: `source` itself unless it is in the mainImage
// convention, else prologue, blanked text and epilogue as described above.
std::string driverFragmentSource(std::string_view source, const GlslTarget& target);

// The texts a fragment source is compiled from, in the order they are tried; the first that
// compiles is used, and when none does, the first one's messages are the ones shown. One text
// (the driver's form) for a source without the header; behind the header, the source as
// written, followed by the driver's form when the source is in the mainImage convention.
std::vector<std::string> fragmentCompileTexts(std::string_view source, const GlslTarget& target);

// The GLSL names of the ShaderToy inputs, in the order ShaderProgram keeps their locations.
enum class ShaderToyInput {
    Resolution,         // vec3 iResolution: render width, height, 1
    Time,               // float iTime: the beat
    TimeDelta,          // float iTimeDelta: the beat advance since the last frame, never 0
    Frame,              // int iFrame: frames since the project started playing
    FrameRate,          // float iFrameRate: frames per second
    Mouse,              // vec4 iMouse: the Viewport pointer while a button is held
    Date,               // vec4 iDate: year, month - 1, day, seconds since midnight
    SampleRate,         // float iSampleRate: the mixer's rate
    ChannelResolution,  // vec3 iChannelResolution[4]: the sizes of units 0 .. 3
    ChannelTime,        // float iChannelTime[4]: the beat
    GlobalTime,         // float iGlobalTime: the older name of iTime
    Channel0,           // sampler2D iChannel0 .. iChannel3: units 0 .. 3
    Channel1,
    Channel2,
    Channel3,
};
inline constexpr int ShaderToyInputCount = 15;
inline constexpr int ShaderToyChannelCount = 4;
inline constexpr std::array<const char*, ShaderToyInputCount> ShaderToyInputNames = {
    "iResolution", "iTime",       "iTimeDelta",         "iFrame",       "iFrameRate",  "iMouse",
    "iDate",       "iSampleRate", "iChannelResolution", "iChannelTime", "iGlobalTime", "iChannel0",
    "iChannel1",   "iChannel2",   "iChannel3",
};

// The sampler type ("samplerCube", "sampler3D", ...) a `uniform` declaration of the source gives
// channel n, as "iChannel<n>" or by its unit's own name ("tex", "tex1", ...), for n = 0 .. 3;
// empty where the source declares none. Comments and lines the driver skips do not count.
std::array<std::string, 4> declaredChannelSamplers(std::string_view source);

// iTimeDelta from the beat advance since the previous frame: a frame that did not move forward
// (the first one, a paused or rewound clock) gets the beats of one frame at `frameRate` and
// `bpm`, so a shader that divides by it or steps a loop by it always gets a positive number.
float shaderToyTimeDelta(float beatAdvance, float bpm, float frameRate);

// The ShaderToy clock of one frame: iTime (also iGlobalTime and iChannelTime) and iTimeDelta.
struct ShaderToyClock {
    float time = 0.0f;
    float timeDelta = 0.0f;
};
// In beats, the beat and its advance as they are; in seconds of music time,
// (beat + beatOffset) * 60 / bpm and the advance at that rate. A tempo that is not a positive
// number leaves the clock in beats.
ShaderToyClock shaderToyClock(float beat, float beatDelta, float bpm, float beatOffset, bool inSeconds);

// iDate from a local calendar time and the seconds past its whole second.
std::array<float, 4> shaderToyDate(const std::tm& local, double fractionOfSecond);
// iDate at `secondsSinceEpoch` (Unix time, fractions kept) in the local time zone.
std::array<float, 4> shaderToyDateAt(double secondsSinceEpoch);

}  // namespace velloran
