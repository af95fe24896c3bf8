// One frame of 8 effects at 1280 x 720, each fed by its own input effect, drawn the way the
// player draws an effect event: with the input pre-rendered and captured (copied on the GPU into
// its texture), and the same draws without the captures. The capture share of a frame is
// 1 - without / with; "CaptureShare" measures it from frames drawn in turns. "CaptureOnly" times
// the 8 copies alone, and "CaptureByReadBackOnly" the read-back into memory and upload the
// captures used to cost. "WaitsOnly" is the frame without captures that still waits for the GL
// where each capture would be.
// Each runs on three targets:
//   /0 the player: a frame target (RGBA framebuffer object), blitted to the window once a frame;
//   /1 a framebuffer object alone (the offline render);
//   /2 the window's back buffer drawn into directly (how the player drew before the frame target).
// Under Mesa's llvmpipe a copy between differing formats (the X back buffer is BGRX, the capture
// texture RGBA) is drawn by the rasteriser; one between equal formats is a plain copy.
//
// Run under a display: xvfb-run -a -s "-screen 0 1280x1024x24" ./build/bench/render/render_bench

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/support/GlBenchWindow.h"
#include "render/Effect.h"
#include "render/FrameTarget.h"
#include "render/ShaderProgram.h"
#include "render/ShaderSources.h"

using namespace velloran;

namespace {

constexpr int Width = 1280;
constexpr int Height = 720;
constexpr int EffectCount = 8;

const char* MainBody =
    "void mainImage(out vec4 fragColor, in vec2 fragCoord)\n"
    "{\n"
    "    vec2 uv = fragCoord / iResolution.xy;\n"
    "    vec4 col = vec4(0.5 + 0.5 * cos(iTime + uv.xyx + vec3(0, 2, 4)), 1.0);\n"
    "    fragColor = mix(texture(iChannel0, uv), col, 0.5);\n"
    "}\n";

struct Frame {
    std::unique_ptr<ShaderProgram> inputProgram;
    std::unique_ptr<ShaderProgram> mainProgram;
    std::vector<std::unique_ptr<Effect>> inputs;
    std::vector<std::unique_ptr<Effect>> mains;

    Frame() {
        inputProgram = std::make_unique<ShaderProgram>(std::string(DefaultVertexSource), defaultFragmentSource());
        mainProgram = std::make_unique<ShaderProgram>(std::string(DefaultVertexSource), withShaderToyHeader(MainBody));
        for (int i = 0; i < EffectCount; ++i) {
            inputs.push_back(std::make_unique<Effect>("input", inputProgram.get()));
            mains.push_back(std::make_unique<Effect>("main", mainProgram.get(), nullptr, inputs.back().get()));
        }
    }
};

// Built in main once the context exists and released before it goes.
std::unique_ptr<Frame> currentFrame;
std::unique_ptr<FrameTarget> frameTarget;
constexpr float Background[3] = {0.1f, 0.2f, 0.3f};

// The frame for a benchmark, drawing into the target its argument names.
Frame& frame(const benchmark::State& state) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (state.range(0) != 2) frameTarget->begin(Width, Height, Background);
    return *currentFrame;
}

// The end of a frame: the player's blit to the window, then everything drawn.
void finishFrame(const benchmark::State& state) {
    if (state.range(0) == 0) {
        frameTarget->end();
        frameTarget->blitToWindow(Width, Height);
        frameTarget->begin(Width, Height, Background);
    }
    glFinish();
}

void drawFrameWithCaptures(Frame& f) {
    RenderContext context;
    context.beat = 1.0f;
    for (auto& effect : f.mains) {
        effect->prerenderInputs(context);
        effect->drawForEvent(context);
    }
}

// `wait`: wait for the GL to finish where each capture would be.
void drawFrameWithoutCaptures(Frame& f, bool wait = false) {
    RenderContext context;
    context.beat = 1.0f;
    for (int i = 0; i < EffectCount; ++i) {
        glUseProgram(f.inputProgram->programId);
        f.inputs[static_cast<std::size_t>(i)]->applyUniformDefaults();
        f.inputs[static_cast<std::size_t>(i)]->render(context, false);
        if (wait) glFinish();
        f.mains[static_cast<std::size_t>(i)]->drawForEvent(context);
    }
}

void BM_FrameWithCaptures(benchmark::State& state) {
    Frame& f = frame(state);
    for (auto _ : state) {
        drawFrameWithCaptures(f);
        finishFrame(state);
    }
}

void BM_FrameWithoutCaptures(benchmark::State& state) {
    Frame& f = frame(state);
    for (auto _ : state) {
        drawFrameWithoutCaptures(f);
        finishFrame(state);
    }
}

// The two frames above in turns, with the frame that only waits where the captures would be, in a
// rotating order, each timed on its own: the captures' share of the frame (1 - without / with, in
// per cent) from frames drawn moments apart, so that a machine whose speed drifts (shared cores, a
// virtual machine) affects all alike. The waits' share (1 - without / waits) tells what splitting
// the frame at each capture costs by itself; the main thread's CPU time per frame (the GL's
// copies run there under a software GL, while its drawing threads wait) tells what the copies do.
void BM_CaptureShare(benchmark::State& state) {
    Frame& f = frame(state);
    using Clock = std::chrono::steady_clock;
    enum Kind { With, Without, Waits, Kinds };
    double wall[Kinds] = {}, cpu[Kinds] = {};
    auto threadCpuMs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    };
    auto timed = [&](int kind) {
        const Clock::time_point start = Clock::now();
        const double cpuStart = threadCpuMs();
        if (kind == With) drawFrameWithCaptures(f);
        else drawFrameWithoutCaptures(f, kind == Waits);
        finishFrame(state);
        cpu[kind] += threadCpuMs() - cpuStart;
        wall[kind] += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    int first = 0;
    for (auto _ : state) {
        for (int k = 0; k < Kinds; ++k) timed((first + k) % Kinds);
        first = (first + 1) % Kinds;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["with_ms"] = wall[With] / n;
    state.counters["without_ms"] = wall[Without] / n;
    state.counters["share_pct"] = 100.0 * (1.0 - wall[Without] / wall[With]);
    state.counters["waits_share_pct"] = 100.0 * (1.0 - wall[Without] / wall[Waits]);
    state.counters["with_cpu_ms"] = cpu[With] / n;
    state.counters["without_cpu_ms"] = cpu[Without] / n;
}

// The frame without captures, but waiting for the GL to finish where each capture would be: what
// a capture's wait for the drawing before it costs, without the copy.
void BM_FrameWithWaitsOnly(benchmark::State& state) {
    Frame& f = frame(state);
    for (auto _ : state) {
        drawFrameWithoutCaptures(f, true);
        finishFrame(state);
    }
}

void BM_CaptureOnly(benchmark::State& state) {
    Frame& f = frame(state);
    glFinish();
    for (auto _ : state) {
        for (auto& input : f.inputs) input->captureScreen();
        glFinish();
    }
}

void BM_CaptureByReadBackOnly(benchmark::State& state) {
    Frame& f = frame(state);
    std::vector<uint8_t> pixels(static_cast<std::size_t>(Width) * Height * 4);
    glFinish();
    for (auto _ : state) {
        for (auto& input : f.inputs) {
            input->ensureCapture();
            selectReadBuffer();
            glReadPixels(0, 0, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            glBindTexture(GL_TEXTURE_2D, input->captureTexture);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        }
        glFinish();
    }
}

BENCHMARK(BM_FrameWithCaptures)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_FrameWithoutCaptures)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_CaptureShare)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(4.0)->UseRealTime();
BENCHMARK(BM_FrameWithWaitsOnly)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_CaptureOnly)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_CaptureByReadBackOnly)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    GlBenchWindow gl("render_bench", Width, Height);
    if (!gl.ok()) return 1;
    gl.drawLikeThePlayer();
    frameTarget = std::make_unique<FrameTarget>();
    currentFrame = std::make_unique<Frame>();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    currentFrame.reset();
    frameTarget.reset();
    return 0;
}
