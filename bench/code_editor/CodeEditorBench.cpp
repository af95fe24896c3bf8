// Colouring cost of the code editor on a long GLSL fragment shader.
//   ColourWholeFile       a 20 000-line file coloured from scratch (target: under 50 ms)
//   Keystroke             one typed character and the colouring step after it (target: under 1 ms)
//   KeystrokeFullScan     the same with the comment scan redone over the whole file: the peer
//                         that the resumable comment scan is measured against
//   KeystrokeOpensString  a double quote in a file without quotes: every later line is then inside
//                         a string and changes, the worst case of the resumable scan
#include "code_editor/CodeEditorModel.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace velloran;

namespace {

constexpr int FileLines = 20000;

// The shader editor colours GLSL with the C++ definition plus the GLSL words.
SyntaxLanguage glslLanguage() {
    SyntaxLanguage language = SyntaxLanguage::CppLanguage();
    for (const char* word : {"vec2", "vec3", "vec4", "mat3", "mat4", "uniform", "in", "out", "sampler2D", "texture",
                             "mix", "smoothstep", "sin", "cos", "length"})
        language.keywords.insert(word);
    return language;
}

// A 40-line block of typical shader code, repeated with changing names and numbers.
std::string glslFile(int lineCount) {
    std::string text;
    int line = 0;
    for (int block = 0; line < lineCount; ++block) {
        const std::string n = std::to_string(block);
        const std::string lines[] = {
            "#version 150",
            "#define SCALE_" + n + " (1.5 * float(" + n + "))",
            "uniform float beat;           // beats since the start",
            "uniform vec2 resolution;",
            "uniform sampler2D tex;",
            "in vec2 uv;",
            "out vec4 colour;",
            "/* Signed distance of a rounded box, centred at the origin,",
            "   with half-size b and corner radius r. */",
            "float sdRoundBox" + n + "(vec3 p, vec3 b, float r) {",
            "\tvec3 q = abs(p) - b;",
            "\treturn length(max(q, 0.0)) + min(max(q.x, max(q.y, q.z)), 0.0) - r;",
            "}",
            "",
            "vec3 palette" + n + "(float t) {",
            "    vec3 a = vec3(0.5, 0.5, 0.5), b = vec3(0.5);",
            "    vec3 c = vec3(1.0, 1.0, 1.0), d = vec3(0.00, 0.33, 0.67);",
            "    return a + b * cos(6.28318 * (c * t + d));",
            "}",
            "",
            "float scene" + n + "(vec3 p) {",
            "    p.xz *= mat2(cos(beat), -sin(beat), sin(beat), cos(beat));",
            "    float d = sdRoundBox" + n + "(p, vec3(0.8), 0.1);",
            "    d = min(d, length(p - vec3(0.0, 1.2e-1, 0.0)) - 0.35); // sphere",
            "    return d * SCALE_" + n + ";",
            "}",
            "",
            "void main() {",
            "    vec2 p = (2.0 * gl_FragCoord.xy - resolution) / resolution.y;",
            "    vec3 ro = vec3(0.0, 0.0, -3.0), rd = normalize(vec3(p, 1.5));",
            "    float t = 0.0;",
            "    for (int i = 0; i < 64; i++) {",
            "        float h = scene" + n + "(ro + rd * t);",
            "        if (h < 0.001 || t > 20.0) break;",
            "        t += h;",
            "    }",
            "    vec3 col = palette" + n + "(t * 0.1 + beat) * texture(tex, uv).rgb;",
            "    colour = vec4(mix(col, vec3(0.02), smoothstep(0.0, 20.0, t)), 1.0);",
            "}",
            "",
        };
        for (const std::string& l : lines) {
            if (line++ == lineCount) break;
            text += l;
            text += '\n';
        }
    }
    return text;
}

const std::string& file() {
    static const std::string text = glslFile(FileLines);
    return text;
}

void colourAll(CodeEditorModel& editor) {
    while (editor.colorizePending()) editor.colorizeStep();
}

void ColourWholeFile(benchmark::State& state) {
    CodeEditorModel editor;
    editor.setLanguage(glslLanguage());
    for (auto _ : state) {
        state.PauseTiming();
        editor.setText(file());
        state.ResumeTiming();
        colourAll(editor);
    }
    state.counters["lines"] = editor.lineCount();
}

// Each iteration types into a different line, so no line grows long.
void typeAndColour(benchmark::State& state, bool fullCommentScan) {
    CodeEditorModel editor;
    editor.setLanguage(glslLanguage());
    editor.setText(file());
    colourAll(editor);
    int line = 0;
    for (auto _ : state) {
        line = (line + 7919) % FileLines;
        editor.setCursorPosition({line, 4});
        editor.setSelection({line, 4}, {line, 4});
        editor.enterCharacter('x', false);
        if (fullCommentScan) {
            auto& lines = const_cast<std::vector<CodeLine>&>(editor.lines());
            const CommentScanner scanner(editor.language());
            CommentScanState scan;
            for (CodeLine& l : lines) scan = scanner.scanLine(l, scan);
        }
        editor.colorizeStep();
        benchmark::DoNotOptimize(editor.lines()[line].glyphs.data());
    }
}

void Keystroke(benchmark::State& state) { typeAndColour(state, false); }
void KeystrokeFullScan(benchmark::State& state) { typeAndColour(state, true); }

void KeystrokeOpensString(benchmark::State& state) {
    CodeEditorModel editor;
    editor.setLanguage(glslLanguage());
    editor.setText(file());
    colourAll(editor);
    for (auto _ : state) {
        editor.setCursorPosition({0, 0});
        editor.setSelection({0, 0}, {0, 0});
        editor.enterCharacter('"', false);
        editor.colorizeStep();
        state.PauseTiming();
        editor.undo();
        editor.colorizeStep();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(ColourWholeFile)->Unit(benchmark::kMillisecond);
BENCHMARK(Keystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(KeystrokeFullScan)->Unit(benchmark::kMillisecond);
BENCHMARK(KeystrokeOpensString)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
