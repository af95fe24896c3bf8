/*
 * Renders a ShaderToy sound shader to 16-bit stereo samples by drawing it into a float texture,
 * one texel per sample frame, and reading the texels back block by block. The pass code is wrapped
 * in a fragment shader whose main() turns pixel positions into sample numbers, and each draw moves
 * that window along the track. Two callers build on this: one fills an import's soundtrack bytes
 * or adds a note, the other replaces an open project's music. Both check the length first, and
 * both take empty samples as failure, with the log as the reason.
 */
#include "project/ShaderToySound.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/OfflineMix.h"
#include "persistence/Data.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "project/ShaderToyImport.h"
#include "render/ShaderProgram.h"
#include "render/ShaderToySource.h"

namespace velloran {

namespace {

constexpr int BlockSide = 512;
// 512 * 512 = 262144 sample frames per draw, about 5.94 seconds at a rate of 44100.
constexpr int BlockSamples = BlockSide * BlockSide;

// One triangle that covers the target, made from the vertex index alone.
constexpr const char* VertexSource =
    "#version 330\n"
    "void main() {\n"
    "    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n"
    "    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
    "}\n";

}  // namespace

// Tells the older form, mainSound(float time), from the newer one whose first argument is an
// integer sample number. The generated main() has to call the form the pass defines, or the shader
// does not compile.
bool soundPassTakesTimeOnly(std::string_view code) {
    return hasCodeTokens(code, {"mainSound", "(", "float"}) || hasCodeTokens(code, {"mainSound", "(", "in", "float"});
}

std::string soundPassSource(std::string_view common, std::string_view code) {
    const bool older = soundPassTakesTimeOnly(code);
    std::string text =
        "#version 330\n"
        "uniform float iSampleRate;\n"
        "uniform float iBlockOffset;\n"
        "uniform int iBlockStart;\n"
        "uniform float iTime;\n"
        "uniform vec3 iResolution;\n"
        "uniform int iFrame;\n"
        "out vec4 soundOut;\n";
    // The define goes in as a declaration, ahead of the Common and pass code, so both can test it.
    text += shaderToyPassSource(common, code, {"#define VELLORAN_SOUND 1"});
    // main() must begin on a fresh line: a pass ending in a // comment without a newline would
    // swallow it.
    endLastLine(text);
    // gl_FragCoord lies at pixel centres, so int() gives the column and row: pixel (3, 2) arrives
    // as (3.5, 2.5) and becomes index 2 * 512 + 3 = 1027. The read-back loop relies on this same
    // row-major order.
    text +=
        "void main() {\n"
        "    int index = int(gl_FragCoord.y) * " +
        std::to_string(BlockSide) +
        " + int(gl_FragCoord.x);\n"
        "    float t = iBlockOffset + float(index) / iSampleRate;\n";
    text += older ? "    vec2 y = mainSound(t);\n" : "    vec2 y = mainSound(iBlockStart + index, t);\n";
    text += "    soundOut = vec4(clamp(y, -1.0, 1.0), 0.0, 1.0);\n}\n";
    return text;
}

// Returns nothing when the length is acceptable; zero and the maximum itself both pass. NaN and
// infinity are refused here, before they can reach the conversion to a frame count.
std::optional<std::string> soundPassLengthProblem(double seconds) {
    if (std::isfinite(seconds) && seconds >= 0.0 && seconds <= MaxSoundPassSeconds) return std::nullopt;
    char text[160];
    std::snprintf(text, sizeof text, "a Sound pass plays at most %g seconds (%g minutes); %g seconds were asked for",
                  MaxSoundPassSeconds, MaxSoundPassSeconds / 60.0, seconds);
    return std::string(text);
}

// Needs a current GL context. On failure `pcm` stays empty and `log` says why; a length that
// rounds to zero frames also gives empty `pcm`. Otherwise `pcm` holds left and right interleaved,
// two values per frame.
SoundPassResult renderSoundPass(std::string_view common, std::string_view code, double seconds, int rate) {
    SoundPassResult result;
    if (auto problem = soundPassLengthProblem(seconds)) {
        result.log = *problem;
        return result;
    }
    const auto frames = static_cast<std::size_t>(std::max(0.0, std::round(seconds * rate)));
    const GLuint vertex = compileShaderStage(GL_VERTEX_SHADER, VertexSource, result.log);
    const GLuint fragment = compileShaderStage(GL_FRAGMENT_SHADER, soundPassSource(common, code), result.log);
    // Both stages are compiled before either is checked, so one may exist without the other and
    // has to be deleted.
    if (vertex == 0 || fragment == 0) {
        if (vertex) glDeleteShader(vertex);
        if (fragment) glDeleteShader(fragment);
        return result;
    }
    const GLuint program = linkShaderStages(vertex, fragment, result.log);
    if (program == 0) return result;

    // What this draws over is put back afterwards.
    GLint savedDraw = 0, savedRead = 0, savedProgram = 0, savedVertexArray = 0, savedTexture = 0, viewport[4];
    // Draw and read bindings are saved separately because binding GL_FRAMEBUFFER below replaces
    // both.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &savedDraw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &savedRead);
    glGetIntegerv(GL_CURRENT_PROGRAM, &savedProgram);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &savedVertexArray);
    // The texture binding query answers for the active unit, so the unit is chosen first.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &savedTexture);
    glGetIntegerv(GL_VIEWPORT, viewport);
    const GLboolean blend = glIsEnabled(GL_BLEND);
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);

    GLuint texture = 0, framebuffer = 0, vertexArray = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Float texels keep the negative half of the signal, which a plain normalized format would cut
    // to zero.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, BlockSide, BlockSide, 0, GL_RGBA, GL_FLOAT, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    // The triangle has no vertex attributes, but a core profile still refuses to draw without a
    // bound vertex array.
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glViewport(0, 0, BlockSide, BlockSide);
    // Blending or a masked channel would alter the sample values written to the texture.
    glDisable(GL_BLEND);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glUseProgram(program);
    glUniform1f(glGetUniformLocation(program, "iSampleRate"), static_cast<float>(rate));
    glUniform3f(glGetUniformLocation(program, "iResolution"), static_cast<float>(BlockSide),
                static_cast<float>(BlockSide), 1.0f);

    result.pcm.resize(frames * 2);
    std::vector<float> texels(static_cast<std::size_t>(BlockSamples) * 4);
    // For 300000 frames this draws twice: 262144 frames, then the remaining 37856.
    for (std::size_t start = 0; start < frames; start += BlockSamples) {
        // Divided in double and narrowed only at the end, so the block's start time is rounded
        // once.
        glUniform1f(glGetUniformLocation(program, "iBlockOffset"),
                    static_cast<float>(static_cast<double>(start) / rate));
        glUniform1i(glGetUniformLocation(program, "iBlockStart"), static_cast<GLint>(start));
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glReadPixels(0, 0, BlockSide, BlockSide, GL_RGBA, GL_FLOAT, texels.data());
        // The last block is drawn whole, but only the frames still wanted are copied.
        const std::size_t count = std::min<std::size_t>(BlockSamples, frames - start);
        for (std::size_t i = 0; i < count; ++i) {
            for (std::size_t c = 0; c < 2; ++c) {
                const float value = std::clamp(texels[i * 4 + c], -1.0f, 1.0f);
                // Scaling by 32767 keeps both ends in range: 1.0 gives 32767 and -1.0 gives
                // -32767.
                result.pcm[(start + i) * 2 + c] = static_cast<int16_t>(std::lround(value * 32767.0f));
            }
        }
    }

    glDeleteVertexArrays(1, &vertexArray);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
    // Still the current program, so GL only marks it for deletion until another one is put in use.
    glDeleteProgram(program);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(savedDraw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(savedRead));
    // A program deleted while current went with the switch above; nothing is put back for it.
    glUseProgram(glIsProgram(static_cast<GLuint>(savedProgram)) ? static_cast<GLuint>(savedProgram) : 0);
    glBindVertexArray(static_cast<GLuint>(savedVertexArray));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(savedTexture));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (blend) glEnable(GL_BLEND);
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
    return result;
}

}  // namespace velloran

namespace velloran {

void renderShaderToySoundtrack(ShaderToyImport& import, double seconds) {
    if (import.soundCode.empty()) return;
    // Checked here as well as in the renderer, so that an overlong project is not reported as a
    // build failure.
    if (auto problem = soundPassLengthProblem(seconds)) {
        import.notes.push_back("the project has no soundtrack: " + *problem);
        return;
    }
    const SoundPassResult sound = renderSoundPass(import.soundCommon, import.soundCode, seconds);
    if (sound.pcm.empty()) {
        const std::string first = sound.log.substr(0, sound.log.find('\n'));
        import.notes.push_back("the Sound pass does not build, so the project has no soundtrack: " + first);
        return;
    }
    import.soundtrack = wavFileBytes(sound.pcm, ShaderToySoundRate);
}

bool namesMainSound(std::string_view fragmentSource) {
    // Asked every frame the Shader Editor shows a program: most texts fail the plain search
    // that starts the scan.
    return hasCodeTokens(fragmentSource, {"mainSound", "("});
}

// Returns nothing on success, otherwise the message to show. The project is left untouched until
// the render has succeeded.
std::optional<std::string> renderProgramSoundtrack(Demo& demo, const ShaderProgram& program) {
    if (!namesMainSound(program.fragmentSource)) return "the program has no mainSound";
    const float endBeat = demo.tempo.endBeat > 0.0f ? demo.tempo.endBeat : 60.0f;
    const float bpm = demo.tempo.bpm > 0.0f ? demo.tempo.bpm : 60.0f;
    // Beats to seconds: 120 beats at 90 BPM last 80 seconds.
    const double seconds = static_cast<double>(endBeat) * 60.0 / bpm;
    if (auto problem = soundPassLengthProblem(seconds)) return "the project is too long: " + *problem;
    const std::string_view common =
        program.common ? std::string_view(program.common->fragmentSource) : std::string_view();
    const SoundPassResult sound = renderSoundPass(common, program.fragmentSource, seconds);
    if (sound.pcm.empty()) {
        const std::string first = sound.log.substr(0, sound.log.find('\n'));
        // The log can be empty when the length rounds to zero frames.
        return "the sound does not build: " + (first.empty() ? std::string("no samples") : first);
    }
    std::vector<uint8_t> wav = wavFileBytes(sound.pcm, ShaderToySoundRate);
    // Data files holding the old soundtrack's bytes get the new ones too. This must come before
    // `demo.music` is replaced, since the old bytes are the key, and before `wav` is moved from.
    // Without the empty test, a project with no music would have its empty data files overwritten.
    for (const auto& data : demo.datas)
        if (data && !demo.music.data.empty() && data->buffer.data == demo.music.data) data->buffer = ByteBuffer(wav);
    demo.music = ByteBuffer(std::move(wav));
    markChanged(demo);
    return std::nullopt;
}

}  // namespace velloran
