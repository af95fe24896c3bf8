// One keystroke in a 2,000-line fragment source with auto-recompile on, split into the
// editor's own share and the driver's. The editor's share is what happens between the key and
// the first frame that draws the rebuilt program, leaving out the compile and link: the
// keystroke itself, copying the pane's text into the buffer and the program, rescanning the
// numbers panel's constants, and recolouring the pane until nothing is left to colour. The
// peer is the driver's compile and link of the same text (ShaderProgram::recompile), and the
// third figure is the whole path as the window runs it. Keystrokes alternate between typing a
// digit behind a literal near line 1,000 and deleting it, so the text stays the same size.
//
// Mesa keeps compiled shaders in a cache keyed by their text, and the keystrokes alternate
// between two texts, so its figures are cache hits unless the cache is turned off
// (MESA_SHADER_CACHE_DISABLE=true), which gives the cost of a text never compiled before.
//
// Run under a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" env SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true \
//       ./build/bench/editor/shader_editor_bench

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/GlBenchWindow.h"
#include "editor/EditorState.h"
#include "editor/ShaderCommands.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "render/ShaderProgram.h"
#include "render/ShaderSources.h"

using namespace velloran;

namespace {

constexpr int SourceLines = 2000;
constexpr int EditedLine = 1000;

// A ShaderToy-style shader of 2,000 lines: functions of arithmetic on annotated and plain
// literals, with comments, as a long hand-written effect looks.
std::string longFragmentSource() {
    std::string text(ShaderToyHeader);
    int line = 16;
    int function = 0;
    std::string calls;
    // Each function also costs one line of its call in mainImage, which closes the text.
    while (line + function < SourceLines - 12) {
        text += "// layer " + std::to_string(function) + ": waves over the screen\n";
        text += "float layer" + std::to_string(function) + "(vec2 p) {\n";
        text += "    float v = 0.0;\n";
        line += 3;
        for (int i = 0; i < 24 && line + function < SourceLines - 14; ++i, ++line) {
            const std::string k = std::to_string(i + 1) + ".25";
            if (i % 6 == 0)
                text += "    v += sin(p.x * " + k + " + beat) * 0.5; // @amp" + std::to_string(i) + "=[0:2]\n";
            else text += "    v += cos(p.y * " + k + " - p.x * 0.75) * 0.125;\n";
        }
        text += "    return v;\n}\n";
        line += 2;
        calls += "    c += layer" + std::to_string(function) + "(uv);\n";
        ++function;
    }
    text +=
        "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
        "    vec2 uv = fragCoord / iResolution.xy;\n"
        "    float c = 0.0;\n";
    text += calls;
    text += "    fragColor = vec4(vec3(0.2, 0.4, 0.8) * c, 1.0); // @tint=[0:1]\n}\n";
    // Comment lines behind the header make it exactly SourceLines lines.
    const auto count = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    std::string padding;
    for (int i = count; i < SourceLines; ++i) padding += "// tuned by hand, see the notes in the demo's folder\n";
    text.insert(ShaderToyHeader.size(), padding);
    return text;
}

struct Bench {
    Demo demo;
    EditorState state;
    ShaderProgram* program = nullptr;
    bool typed = false;

    Bench() {
        auto made = std::make_unique<ShaderProgram>(std::string(DefaultVertexSource), longFragmentSource());
        program = addObject(demo, std::move(made));
        settleSelection(state, demo);
        toggleConstants(state.shaderEditor);  // the numbers panel open: every edit rescans
        CodeEditor& pane = state.shaderEditor.fragmentEditor;
        while (pane.colorizePending()) pane.colorizeStep();
        const std::vector<std::string> lines = pane.getTextLines();
        int line = EditedLine;
        while (lines[static_cast<std::size_t>(line)].find("0.125;") == std::string::npos) ++line;
        const int behindLiteral = static_cast<int>(lines[static_cast<std::size_t>(line)].find("0.125;") + 5);
        const TextPosition after{line, pane.charColumn(line, behindLiteral)};
        pane.setCursorPosition(after);
        pane.setSelection(after, after);
    }

    CodeEditor& pane() { return state.shaderEditor.fragmentEditor; }

    void keystroke() {
        if (typed) pane().backspace();
        else pane().enterCharacter('7', false);
        typed = !typed;
    }

    void keystrokeToFrame(bool autoRecompile) {
        state.shaderEditor.autoRecompile = autoRecompile;
        keystroke();
        applyPaneEdit(state, demo, ShaderStage::Fragment, pane().getText());
        while (pane().colorizePending()) pane().colorizeStep();
    }
};

Bench* bench = nullptr;

void BM_EditorShareOfAKeystroke(benchmark::State& state) {
    for (auto _ : state) bench->keystrokeToFrame(false);
    state.counters["lines"] = bench->pane().lineCount();
    state.counters["constants"] = static_cast<double>(bench->state.shaderEditor.constants.size());
}

void BM_DriverCompileAndLink(benchmark::State& state) {
    for (auto _ : state) {
        bench->program->recompile();
        glFinish();
    }
    if (!bench->program->isLinked()) state.SkipWithError("the benchmark shader does not link");
}

void BM_KeystrokeToRebuiltProgram(benchmark::State& state) {
    for (auto _ : state) {
        bench->keystrokeToFrame(true);
        glFinish();
    }
    if (!bench->program->isLinked()) state.SkipWithError("the edited shader does not link");
}

// The parts of the editor's share, to see where it goes.
void BM_PartKeystrokeAndCopy(benchmark::State& state) {
    for (auto _ : state) {
        bench->keystroke();
        std::string text = bench->pane().getText();
        bench->state.shaderEditor.fragmentBuffer = text;
        bench->program->fragmentSource = std::move(text);
    }
}

void BM_PartConstantsRescan(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(scanConstants(bench->state.shaderEditor.fragmentBuffer));
}

void BM_PartRecolour(benchmark::State& state) {
    for (auto _ : state) {
        bench->keystroke();
        while (bench->pane().colorizePending()) bench->pane().colorizeStep();
    }
}

BENCHMARK(BM_PartKeystrokeAndCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PartConstantsRescan)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PartRecolour)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorShareOfAKeystroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DriverCompileAndLink)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeToRebuiltProgram)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    GlBenchWindow gl("shader_editor_bench", 64, 64);
    if (!gl.ok()) return 1;
    {
        Bench setUp;
        if (!setUp.program->isLinked()) {
            std::fprintf(stderr, "shader_editor_bench: the 2,000-line shader does not build:\n%s\n",
                         setUp.program->compileLog.c_str());
            return 1;
        }
        bench = &setUp;
        benchmark::RunSpecifiedBenchmarks();
        bench = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
