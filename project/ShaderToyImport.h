#pragma once
// ShaderToy shaders (persistence/ShaderToyDocument.h) made into project objects: a program and an
// effect per pass, named after the shader and the pass ("Tunnel Buf A", "Tunnel Image"), and an
// event per drawn effect spanning the project, buffers first in the document's order, then the
// Image, so the events draw the passes in ShaderToy's order.
//
// - Buffer passes get a float target (Effect::floatTarget); every input becomes a channel with
//   its sampler settings (Effect::channels). A buffer input reads the buffer's effect, which is
//   then also one of the reader's input effects (the buffer itself when it reads itself).
// - The Common code is one program of its own, "resources/<shader>_common.frag", a shared source
//   (ShaderProgram::sharedSource) that every pass includes (ShaderProgram::common): one text to
//   edit, put in front of each pass at its build, its messages on its own lines.
// - Media the project folder does not have (resources/<file name> of the site's path) get a
//   stand-in: one generated noise image "resources/<shader> noise.bmp" for 2-D inputs, generated
//   cube maps and volumes for the others. Each is listed in `standIns`.
// - A Sound pass is kept as a program and effect without an event; renderShaderToySoundtrack
//   (ShaderToySound.h) evaluates it on the GPU into "resources/<shader>.wav", which joins the
//   project as a data file and becomes its soundtrack.
// - ShaderToy's clock counts seconds. Imported into a project at 60 BPM, beats are seconds and
//   the effects read iTime in beats as every effect does; at any other tempo they read it in
//   seconds of music time (Effect::timeInSeconds) and a note says so.
// - A Cubemap pass draws its six faces into a float cube map (Effect::cubeTarget) from its own
//   event, after the buffers and before the Image; a cube map input showing the pass reads it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "persistence/ShaderToyDocument.h"

namespace velloran {

class Demo;
class Effect;
class Event;
class ShaderProgram;
class Texture;

struct ShaderToyImport {
    std::vector<std::unique_ptr<ShaderProgram>> programs;
    std::vector<std::unique_ptr<Texture>> textures;
    std::vector<std::unique_ptr<Effect>> effects;
    std::vector<std::unique_ptr<Event>> events;
    std::vector<std::string> standIns;  // one line per input given a stand-in
    std::vector<std::string> notes;     // passes imported without an event, and why
    // The first Sound pass: its code and the Common code in front of it, and the file its
    // samples go to. Empty `soundCode` when there is none.
    std::string soundCommon;
    std::string soundCode;
    std::string soundFile;
    std::vector<uint8_t> soundtrack;  // the WAV bytes once rendered

    ShaderToyImport();
    ShaderToyImport(ShaderToyImport&&) noexcept;
    ShaderToyImport& operator=(ShaderToyImport&&) noexcept;
    ~ShaderToyImport();
};

// The objects for `shaders`, named so that nothing in `demo` has their names; events run from
// beat 0 to `endBeat`. `hasFile` tells whether a project file (e.g. "resources/x.png") exists.
// Changes nothing in `demo`.
ShaderToyImport buildShaderToyImport(Demo& demo, const std::vector<ShaderToyShader>& shaders, float endBeat,
                                     const std::function<bool(const std::string&)>& hasFile);

// What a rendered Sound pass becomes in a project: its soundtrack (in place of the one it has),
// or an audio sample beside the soundtrack it keeps.
enum class SoundPassUse { Soundtrack, Sample };

// Moves the objects into `demo` through the project edits (one addObject each). A rendered
// Sound pass joins as a data file and becomes the soundtrack, or joins as an audio sample
// named after its file and leaves the soundtrack alone.
void addShaderToyImport(Demo& demo, ShaderToyImport&& import, SoundPassUse sound = SoundPassUse::Soundtrack);

// A pass compiled on its own (the Sound pass's samples): `declarations` (lines such as
// "uniform samplerCube iChannel1;"), then the Common code and the pass's code, each numbered
// from line 1 by a #line directive.
std::string shaderToyPassSource(std::string_view common, std::string_view code,
                                const std::vector<std::string>& declarations);

// The note an import at `bpm` (not 60) gives about its effects' ShaderToy clock.
std::string shaderToyClockNote(float bpm);

// A 24-bit BMP image of `size` x `size` noise pixels (the 2-D stand-in).
std::vector<unsigned char> noiseBitmap(int size);

}  // namespace velloran
