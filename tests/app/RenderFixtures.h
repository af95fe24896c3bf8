/*
 * Writes small project folders, runs velloran-tool on them through the shell and compares the
 * files that two renders left. A test calls writeFixture first, then runTool once per render with
 * a different output folder each time, and passes those folders to renderDifference. The functions
 * share no state in memory; they work together through the paths they are given. The project's
 * contents come from constants and formulas, so the same kind and end beat describe the same
 * project each time.
 */
#pragma once
// Small projects for the end-to-end tests of chunked renders, and the comparison of two render
// folders. Each project lasts 1 s (2 beats at 120 bpm) and has a soundtrack with a sample hit.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/support/WavFile.h"

namespace velloran::test {

struct ToolOutcome {
    int exitCode = -1;
    std::string err;
};

// velloran-tool with `args` in `dir`, behind `prefix` (an env or taskset command, or nothing).
inline ToolOutcome runTool(const std::filesystem::path& dir, const std::string& args, const std::string& prefix = "") {
    // Lies in the working folder and is removed once read, so two runs in the same folder must not
    // overlap.
    const std::filesystem::path errFile = dir / "tool-stderr.txt";
    ToolOutcome outcome;
    // args is inserted unquoted and starts with the subcommand, so it can hold several arguments.
    // The prefix comes after timeout, which therefore limits the prefixed command too: a run that
    // hangs is ended after 120 s with a non-zero exit code.
    runCommand("cd '" + dir.string() + "' && timeout 120 " + prefix + " " + binaryPath("velloran-tool") + " " + args +
                   " 2>'" + errFile.string() + "'",
               &outcome.exitCode);
    outcome.err = readFile(errFile.string());
    std::filesystem::remove(errFile);
    return outcome;
}

// Each kind needs a case in writeFixture's switch, which has no default: a kind without one would
// get a project with no shaders, no effects and just the sample event.
enum class FixtureKind { Sound, FrameInputs, DateAndDelta, Feedback, FrameInputsAndFeedback };

// Sound: the sound texture on the screen. FrameInputs: a ShaderToy program showing iFrame, iDate
// and iTimeDelta. DateAndDelta: iDate and iTimeDelta alone, which need no warm-up. Feedback: an effect that reads its own last picture, shown through another
// effect whose event starts after beat 0. FrameInputsAndFeedback: the feedback shown over the
// frame inputs.
inline void writeFixture(const std::filesystem::path& dir, FixtureKind kind, double endBeat = 2.0) {
    namespace fs = std::filesystem;
    fs::create_directories(dir / "resources");
    writeFile((dir / "resources/default.vert").string(),
              "#version 150\nin vec3 vp;\nvoid main() { gl_Position = vec4(vp, 1.0); }\n");
    writeFile((dir / "resources/sound.frag").string(),
              "#version 150\nuniform sampler2D sound_texture;\nout vec4 c;\n"
              "void main() { c = vec4(texelFetch(sound_texture, ivec2(gl_FragCoord.xy), 0).rgb, 1.0); }\n");
    // Red moves by 1/13 per frame, about 20 of 255 steps, so a frame number that is off by one
    // shows in the picture. It repeats after 13 frames.
    writeFile((dir / "resources/inputs.frag").string(),
              "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
              "    fragColor = vec4(fract(float(iFrame) / 13.0), fract(iDate.w * 0.37 + iDate.z * 0.1),\n"
              "                     fract(iTimeDelta * 7.0 + fragCoord.x / iResolution.x), 1.0);\n}\n");
    // Multiplying by a million before fract makes tiny changes of the time step visible: a
    // difference of 0.1 microseconds moves blue by a tenth of its range.
    writeFile(
        (dir / "resources/delta.frag").string(),
        "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
        "    fragColor = vec4(fract(iDate.w * 0.37), fract(iTimeDelta * 1000.0), fract(iTimeDelta * 1.0e6), 1.0);\n}\n");
    // Each picture is 0.93 of the one before plus a dot whose place depends on the beat. After 10
    // frames about 48 % of a dot is left, so a frame depends on a long run of earlier ones and a
    // render that starts midway has to rebuild them.
    writeFile((dir / "resources/trail.frag").string(),
              "#version 150\nuniform sampler2D tex;\nuniform float beat;\nuniform vec2 resolution;\nout vec4 c;\n"
              "void main() {\n  vec2 uv = gl_FragCoord.xy / resolution;\n"
              "  float dot = step(distance(uv, vec2(0.5 + 0.4 * sin(beat * 5.0), 0.5)), 0.1);\n"
              "  c = vec4(texture(tex, uv).rgb * 0.93 + vec3(dot, 0.5 * dot, 0.0), 1.0);\n}\n");
    writeFile((dir / "resources/show.frag").string(),
              "#version 150\nuniform sampler2D tex;\nuniform vec2 resolution;\nout vec4 c;\n"
              "void main() { c = vec4(texture(tex, gl_FragCoord.xy / resolution).rgb, 0.6); }\n");
    const std::vector<uint8_t> music = makeWav(44100, 2, 44100, [](std::size_t frame, int channel) {
        const double t = static_cast<double>(frame) / 44100.0;
        return static_cast<int16_t>((channel == 0 ? 9000.0 : 6000.0) *
                                    std::sin(2.0 * 3.14159265358979 * (220.0 + 400.0 * t) * t));
    });
    // WAV data under an .mp3 name; the project's JSON does not mention this file.
    writeFile((dir / "resources/music.mp3").string(), std::string(music.begin(), music.end()));
    const std::vector<uint8_t> hit = makeWav(2205, 2, 44100, [](std::size_t, int) { return int16_t{12000}; });
    writeFile((dir / "resources/hit.wav").string(), std::string(hit.begin(), hit.end()));

    // JSON fragments that the lambdas below extend and the end of the function joins. Shaders and
    // effects put a comma before each entry but the first; events end in a comma, because the
    // sample event follows them in every kind.
    std::string shaders, effects, events;
    auto program = [&](const char* file) {
        shaders += std::string(shaders.empty() ? "" : ",\n") +
                   R"({"vertex_shader_filename" : "resources/default.vert", "fragment_shader_filename" : ")" + file +
                   R"(", "uniform_defs" : []})";
    };
    // inputs goes between the brackets as it is, so a name must bring its own JSON quotes, as
    // R"("trail")" does; an empty string gives an empty list.
    auto effect = [&](const char* name, const char* file, const char* inputs, bool feedback) {
        effects += std::string(effects.empty() ? "" : ",\n") + R"({"name" : ")" + name + R"(", "program" : ")" + file +
                   R"(", "textures" : [], "effects" : [)" + inputs + R"(], "font_textures" : [], "feedback" : )" +
                   (feedback ? "true" : "false") + R"(, "screen_texture" : false})";
    };
    auto event = [&](const char* name, const char* effectName, double from, double to) {
        events += R"({"type" : 1, "name" : ")" + std::string(name) + R"(", "effect" : ")" + effectName +
                  R"(", "start_beat" : )" + std::to_string(from) + R"(, "end_beat" : )" + std::to_string(to) +
                  R"(, "visible" : "true"},)" + "\n";
    };
    switch (kind) {
        case FixtureKind::Sound:
            program("resources/sound.frag");
            effect("sound", "resources/sound.frag", "", false);
            event("sound", "sound", 0.0, 8.0);
            break;
        case FixtureKind::FrameInputs:
            program("resources/inputs.frag");
            effect("inputs", "resources/inputs.frag", "", false);
            event("inputs", "inputs", 0.25, 8.0);
            break;
        case FixtureKind::DateAndDelta:
            program("resources/delta.frag");
            effect("delta", "resources/delta.frag", "", false);
            event("delta", "delta", 0.0, 8.0);
            break;
        // trail has no event of its own and is reached through show's effect list. show begins at
        // beat 0.5, a quarter of a second into the project.
        case FixtureKind::Feedback:
            program("resources/trail.frag");
            program("resources/show.frag");
            effect("trail", "resources/trail.frag", "", true);
            effect("show", "resources/show.frag", R"("trail")", false);
            event("show", "show", 0.5, 8.0);
            break;
        case FixtureKind::FrameInputsAndFeedback:
            program("resources/inputs.frag");
            program("resources/trail.frag");
            program("resources/show.frag");
            effect("inputs", "resources/inputs.frag", "", false);
            effect("trail", "resources/trail.frag", "", true);
            effect("show", "resources/show.frag", R"("trail")", false);
            event("inputs", "inputs", 0.25, 8.0);
            event("show", "show", 0.5, 8.0);
            break;
    }
    // The sample stays on beat 1.5 and the effect events end at beat 8 whatever endBeat is, so a
    // much longer project has no effect event after beat 8.
    writeFile(
        (dir / "project.json").string(),
        "{\n  \"shaders\" : [" + shaders + "],\n  \"effects\" : [" + effects +
            "],\n  \"audio_samples\" : [{\"name\" : \"resources/hit.wav\"}],\n"
            "  \"events\" : [" +
            events +
            R"({"type" : 2, "name" : "hit", "audio_sample" : "resources/hit.wav", "beat" : 1.5, "visible" : "true"}],
  "bpm" : 120.0, "beat_offset" : 0.0, "end_beat" : )" +
            std::to_string(endBeat) + "\n}");
}

// Empty when the two render folders hold the same frame files and sound, byte for byte; else
// what differs first.
inline std::string renderDifference(const std::filesystem::path& a, const std::filesystem::path& b) {
    namespace fs = std::filesystem;
    // Directory order is unspecified, so the names are sorted before they are compared. A missing
    // frames folder counts as an empty one.
    auto names = [](const fs::path& folder) {
        std::vector<std::string> list;
        if (fs::is_directory(folder / "frames"))
            for (const auto& entry : fs::directory_iterator(folder / "frames"))
                list.push_back(entry.path().filename().string());
        std::sort(list.begin(), list.end());
        return list;
    };
    const std::vector<std::string> na = names(a), nb = names(b);
    if (na != nb)
        return "the frame names differ (" + std::to_string(na.size()) + " and " + std::to_string(nb.size()) +
               " frames)";
    // Two renders that both failed have equal, empty lists; without this line they could pass for
    // identical.
    if (na.empty()) return "no frames";
    // The name lists are equal by now, so going through the first covers the second as well.
    for (const std::string& name : na)
        if (readFile((a / "frames" / name).string()) != readFile((b / "frames" / name).string()))
            return "frame " + name + " differs";
    if (readFile((a / "audio.wav").string()) != readFile((b / "audio.wav").string())) return "audio.wav differs";
    return {};
}

}  // namespace velloran::test
