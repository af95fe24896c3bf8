// An imported three-buffer ShaderToy shader at 1280 x 720 (three buffer passes in float targets,
// each reading itself, and an Image reading all three) against the same four passes written as
// single-pass effects the way a project did it before buffers: each buffer an effect with
// feedback, pre-rendered and captured as an input of the Image effect. Both draw into a frame
// target, as the player does. "Turns" draws the two in alternation and reports the imported
// frame's time per pass over the hand-written one's ("ratio"), so that a machine whose speed
// drifts affects both alike.
//
// A hand-written effect reads another's captured frame texel by texel (nearest); "Turns/linear:0"
// imports the shader with its channels set the same way, the like-for-like comparison.
// "Turns/linear:1" keeps ShaderToy's default for buffers, bilinear filtering, which hand-written
// effects cannot ask for; on a software rasteriser it costs more than the pass itself saves.
//
// Run under a display: xvfb-run -a -s "-screen 0 1280x1024x24" ./build/bench/render/shadertoy_bench

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/GlBenchWindow.h"
#include "persistence/ShaderToyDocument.h"
#include "project/Demo.h"
#include "project/ShaderToyImport.h"
#include "render/Effect.h"
#include "render/FrameTarget.h"
#include "render/ShaderProgram.h"
#include "render/ShaderSources.h"
#include "timeline/Event.h"

using namespace velloran;

namespace {

constexpr int Width = 1280;
constexpr int Height = 720;
constexpr float Background[3] = {0.1f, 0.2f, 0.3f};

// The body every buffer runs: a little arithmetic over its own last frame.
std::string bufferBody(int n) {
    return "void mainImage(out vec4 o, in vec2 p)\n{\n"
           "    vec2 uv = p / iResolution.xy;\n"
           "    vec4 last = texture(iChannel0, uv);\n"
           "    o = last * 0.97 + 0.03 * vec4(0.5 + 0.5 * sin(iTime * " +
           std::to_string(n + 1) +
           ".0 + uv.xyx * 9.0), 1.0);\n"
           "}\n";
}

const char* ImageBody =
    "void mainImage(out vec4 o, in vec2 p)\n{\n"
    "    vec2 uv = p / iResolution.xy;\n"
    "    o = vec4((texture(iChannel0, uv) + texture(iChannel1, uv) + texture(iChannel2, uv)).rgb / 3.0, 1.0);\n"
    "}\n";

std::string escaped(const std::string& code) {
    std::string out;
    for (char c : code) {
        if (c == '\n') out += "\\n";
        else if (c == '"') out += "\\\"";
        else out += c;
    }
    return out;
}

std::string threeBufferDocument(const std::string& filter) {
    const std::string sampler = R"("sampler": {"filter": ")" + filter + R"(", "wrap": "clamp", "vflip": "true"})";
    std::string passes;
    for (int n = 0; n < 3; ++n) {
        passes += R"({"type": "buffer", "outputs": [{"id": )" + std::to_string(257 + n) + R"(, "channel": 0}],
            "inputs": [{"ctype": "buffer", "id": )" +
                  std::to_string(257 + n) + R"(, "channel": 0,
            )" + sampler +
                  R"(}], "code": ")" + escaped(bufferBody(n)) + "\"},";
    }
    passes += R"({"type": "image", "inputs": [)";
    for (int n = 0; n < 3; ++n)
        passes += (n ? ", " : "") + std::string(R"({"ctype": "buffer", "id": )") + std::to_string(257 + n) +
                  R"(, "channel": )" + std::to_string(n) + ", " + sampler + "}";
    passes += R"(], "code": ")" + escaped(ImageBody) + "\"}";
    return R"({"Shader": {"info": {"name": "Bench"}, "renderpass": [)" + passes + "]}}";
}

struct HandWritten {
    std::vector<std::unique_ptr<ShaderProgram>> programs;
    std::vector<std::unique_ptr<Effect>> buffers;
    std::unique_ptr<Effect> image;

    HandWritten() {
        for (int n = 0; n < 3; ++n) {
            programs.push_back(std::make_unique<ShaderProgram>(std::string(DefaultVertexSource), bufferBody(n)));
            buffers.push_back(std::make_unique<Effect>("buffer", programs.back().get(), nullptr, nullptr, true));
        }
        programs.push_back(std::make_unique<ShaderProgram>(std::string(DefaultVertexSource), ImageBody));
        image = std::make_unique<Effect>("image", programs.back().get());
        for (auto& buffer : buffers) image->inputEffects.push_back(buffer.get());
    }

    void draw(RenderContext& context) {
        context.beginFrame();
        image->prerenderInputs(context);
        image->drawForEvent(context);
    }
};

std::unique_ptr<Demo> importedNearest;
std::unique_ptr<Demo> importedLinear;
std::unique_ptr<HandWritten> handWritten;
std::unique_ptr<FrameTarget> frameTarget;

void finishFrame() {
    frameTarget->end();
    frameTarget->blitToWindow(Width, Height);
    glFinish();
    frameTarget->begin(Width, Height, Background);
}

float beat = 0.0f;

void drawImported(Demo& imported) {
    beat += 1.0f / 60.0f;
    imported.renderAtBeat(beat);
    finishFrame();
}

void drawHandWritten() {
    RenderContext context;
    beat += 1.0f / 60.0f;
    context.beat = beat;
    handWritten->draw(context);
    finishFrame();
}

Demo& importedFor(const benchmark::State& state) { return state.range(0) == 0 ? *importedNearest : *importedLinear; }

void BM_ImportedThreeBuffers(benchmark::State& state) {
    frameTarget->begin(Width, Height, Background);
    Demo& imported = importedFor(state);
    for (auto _ : state) drawImported(imported);
}

void BM_HandWrittenThreeBuffers(benchmark::State& state) {
    frameTarget->begin(Width, Height, Background);
    for (auto _ : state) drawHandWritten();
}

void BM_Turns(benchmark::State& state) {
    frameTarget->begin(Width, Height, Background);
    Demo& imported = importedFor(state);
    using Clock = std::chrono::steady_clock;
    double importedMs = 0.0, handMs = 0.0;
    bool importedFirst = true;
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            const bool runImported = (k == 0) == importedFirst;
            const Clock::time_point start = Clock::now();
            if (runImported) drawImported(imported);
            else drawHandWritten();
            (runImported ? importedMs : handMs) +=
                std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        importedFirst = !importedFirst;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["imported_ms"] = importedMs / n;
    state.counters["hand_written_ms"] = handMs / n;
    state.counters["imported_per_pass_ms"] = importedMs / n / 4.0;
    state.counters["hand_written_per_pass_ms"] = handMs / n / 4.0;
    state.counters["ratio"] = importedMs / handMs;
}

BENCHMARK(BM_ImportedThreeBuffers)
    ->ArgName("linear")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();
BENCHMARK(BM_HandWrittenThreeBuffers)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Turns)->ArgName("linear")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(4.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    GlBenchWindow gl("shadertoy_bench", Width, Height, SDL_INIT_VIDEO, 3);
    if (!gl.ok()) return 1;
    gl.drawLikeThePlayer();
    frameTarget = std::make_unique<FrameTarget>();
    auto import = [](const std::string& filter) {
        auto demo = std::make_unique<Demo>();
        addShaderToyImport(*demo,
                           buildShaderToyImport(*demo, parseShaderToyDocument(threeBufferDocument(filter)), 1e6f, {}));
        for (auto& program : demo->shaders)
            if (!program->sharedSource && !program->isLinked())
                std::fprintf(stderr, "shadertoy_bench: %s\n", program->compileLog.c_str());
        return demo;
    };
    importedNearest = import("nearest");
    importedLinear = import("linear");
    handWritten = std::make_unique<HandWritten>();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    handWritten.reset();
    importedNearest.reset();
    importedLinear.reset();
    frameTarget.reset();
    return 0;
}
