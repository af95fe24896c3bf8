// The editor's own cost per frame at 1280 x 720: every tool window open except the Viewport
// (which would render the project, and the project's render is not the editor's cost), with a
// copy of examples/showcase as the current project. One iteration is NewFrame, drawEditor,
// Render and the UI's GL draw, finished with glFinish so deferred driver work is counted.
// The peer leaves out the UI's GL draw; the difference is what drawing the UI's triangles costs.
// The CPU column is the calling thread's time, the editor's own cost; the wall time also holds
// the rasterisation, which under a software renderer (llvmpipe) runs on the CPU's other threads.
//
// The long-list cases put 1,000 more objects of one kind into the project (events, effects,
// textures, samples) or 1,000 lines into the Messages window, with every window open as above;
// the figure to quote is each one's CPU time over BM_EditorFrame's, the showcase alone.
//
// The timeline cases put 1,000 more events into the project and compare the timeline zoomed
// in to 8 beats in the middle of the project with the whole span (how it always drew before
// it could zoom), in the same run: the timeline alone in a 1280 x 720 window (as See-Through
// shows it; the reference is an empty UI frame), and the whole editor as above.
//
// Run under a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" env SDL_AUDIODRIVER=dummy ./build/bench/editor/editor_bench

#include <GL/glew.h>
#include <SDL.h>
#include <SDL_mixer.h>
#include <backends/imgui_impl_opengl3.h>
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "bench/support/GlBenchWindow.h"
#include "bench/support/StillTransport.h"
#include "editor/Editor.h"
#include "editor/EditorCommands.h"
#include "editor/EditorRunState.h"
#include "editor/EditorState.h"
#include "editor/TimelineView.h"
#include "editor/TimelineViewState.h"
#include "platform/Installed.h"
#include "platform/ShellState.h"
#include "audio/AudioSample.h"
#include "platform/Diagnostics.h"
#include "platform/Messages.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "render/Effect.h"
#include "render/Texture.h"
#include "project/ProjectFiles.h"
#include "session/CurrentProject.h"
#include "session/Transport.h"
#include "timeline/Event.h"

using namespace velloran;

namespace {

constexpr int Width = 1280;
constexpr int Height = 720;

std::string projectFileName = "content.dat";

void editorFrame(bool drawUi) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    drawEditor(installed<EditorRunState>(), projectFileName, 0, 0);
    ImGui::Render();
    if (drawUi) {
        glViewport(0, 0, Width, Height);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        glFinish();
    }
}

constexpr std::size_t ExtraEvents = 1000;
std::size_t showcaseEvents = 0;

// The showcase alone, or with 1,000 more effect events of 4 beats spread over its span.
void useThousandEvents(bool thousand) {
    Demo& demo = currentDemo();
    demo.events.resize(showcaseEvents);
    markChanged(demo);
    if (!thousand) return;
    Effect* effect = demo.effects.empty() ? nullptr : demo.effects.front().get();
    const float room = demo.tempo.endBeat - 4.0f;
    for (std::size_t i = 0; i < ExtraEvents; ++i) {
        const float start = room * static_cast<float>(i) / ExtraEvents;
        demo.events.push_back(std::make_unique<Event>("event " + std::to_string(i), effect, start, start + 4.0f));
    }
}

enum class LongList { Events, Effects, Textures, Samples, Messages };
const char* longListLabel(LongList list) {
    switch (list) {
        case LongList::Events: return "1000 more events";
        case LongList::Effects: return "1000 more effects";
        case LongList::Textures: return "1000 more textures";
        case LongList::Samples: return "1000 more samples";
        case LongList::Messages: return "1000 lines in Messages";
    }
    return "";
}

std::size_t showcaseEffects = 0, showcaseTextures = 0, showcaseSamples = 0;

// The showcase with 1,000 more objects of one kind (unused ones: only the lists change), or
// 1,000 lines in the message log. `add` false takes them away again.
void useLongList(LongList list, bool add) {
    Demo& demo = currentDemo();
    demo.effects.resize(showcaseEffects);
    demo.textures.resize(showcaseTextures);
    demo.audioSamples.resize(showcaseSamples);
    messageLog().clear();
    useThousandEvents(add && list == LongList::Events);
    if (!add) return;
    for (std::size_t i = 0; i < ExtraEvents; ++i) {
        const std::string name = "extra " + std::to_string(i);
        if (list == LongList::Effects) demo.effects.push_back(std::make_unique<Effect>(name));
        if (list == LongList::Textures) demo.textures.push_back(std::make_unique<Texture>(1, 1));
        if (list == LongList::Samples) {
            // Copies of the showcase's own sample, so each one decodes as it does.
            const ByteBuffer& bytes = demo.audioSamples.front()->audioBuffer;
            demo.audioSamples.push_back(
                std::make_unique<AudioSample>(name + ".wav", bytes.data.data(), bytes.data.size()));
        }
        if (list == LongList::Messages)
            diagnostic(i % 7 == 0 ? MessageSeverity::Warning : MessageSeverity::Info, MessageSource::Command,
                       "message line " + name + " of the long log");
    }
    markChanged(demo);
}

// 8 beats in the middle of the project, or the whole span.
void zoomToTheMiddle(bool zoomed) {
    TimelineViewState& view = editorState().timelineView;
    fitView(view);
    if (!zoomed) return;
    view.viewBeats = 8.0f;
    view.viewStart = 0.5f * currentDemo().tempo.endBeat - 4.0f;
}

const char* viewLabel(bool zoomed) { return zoomed ? "1000 events, 8 beats in the middle" : "1000 events, whole span"; }

void BM_EditorFrame(benchmark::State& state) {
    useThousandEvents(false);
    zoomToTheMiddle(false);
    for (auto _ : state) editorFrame(true);
    state.counters["vertices"] = ImGui::GetDrawData()->TotalVtxCount;
}

void BM_EditorFrameWithoutUiDraw(benchmark::State& state) {
    useThousandEvents(false);
    zoomToTheMiddle(false);
    for (auto _ : state) editorFrame(false);
}

// The timeline alone fills a 1280 x 720 window; the UI's GL draw is left out.
void timelineFrame() {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(Width, Height));
    ImGui::Begin("Timeline alone");
    drawTimeline(editorState(), currentDemo(), transport());
    ImGui::End();
    ImGui::Render();
}

// What a UI frame with one empty window costs: the part of a timeline frame that is not the
// timeline's.
void BM_EmptyUiFrame(benchmark::State& state) {
    for (auto _ : state) {
        ImGui_ImplOpenGL3_NewFrame();
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(Width, Height));
        ImGui::Begin("Timeline alone");
        ImGui::End();
        ImGui::Render();
    }
}

void BM_TimelineFrame(benchmark::State& state) {
    const bool zoomed = state.range(0) != 0;
    useThousandEvents(true);
    zoomToTheMiddle(zoomed);
    for (auto _ : state) timelineFrame();
    state.SetLabel(viewLabel(zoomed));
    state.counters["vertices"] = ImGui::GetDrawData()->TotalVtxCount;
}

// Arguments: zoomed in (1) or not, with the UI's GL draw (1) or without.
void BM_EditorFrameThousandEvents(benchmark::State& state) {
    const bool zoomed = state.range(0) != 0;
    const bool drawUi = state.range(1) != 0;
    useThousandEvents(true);
    zoomToTheMiddle(zoomed);
    for (auto _ : state) editorFrame(drawUi);
    state.SetLabel(viewLabel(zoomed));
    state.counters["vertices"] = ImGui::GetDrawData()->TotalVtxCount;
}

// Arguments: the LongList kind, with the UI's GL draw (1) or without (0; compare with
// BM_EditorFrameWithoutUiDraw).
void BM_EditorFrameLongList(benchmark::State& state) {
    const auto list = static_cast<LongList>(state.range(0));
    const bool drawUi = state.range(1) != 0;
    useLongList(list, true);
    zoomToTheMiddle(false);
    editorFrame(true);  // the lists are made again once, after the change
    for (auto _ : state) editorFrame(drawUi);
    state.SetLabel(longListLabel(list));
    state.counters["vertices"] = ImGui::GetDrawData()->TotalVtxCount;
    useLongList(list, false);
}

BENCHMARK(BM_EditorFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_EditorFrameLongList)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_EditorFrameWithoutUiDraw)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_EmptyUiFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_TimelineFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_EditorFrameThousandEvents)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0);

void openEveryToolWindowButTheViewport() {
    EditorState& editor = editorState();
    for (const ToolWindowInfo& window : toolWindows()) editor.windows.*window.flag = true;
    editor.windows.showViewport = false;
    editor.windows.showUiDemo = false;
}

void startUi() {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // every run starts from the default layout
    io.DisplaySize = ImVec2(Width, Height);
    io.DeltaTime = 1.0f / 60.0f;
    io.MousePos = ImVec2(-1, -1);
    ImGui::StyleColorsDark();
    ImGui_ImplOpenGL3_Init("#version 150");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    GlBenchWindow gl("editor_bench", Width, Height, SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_AUDIO);
    if (!gl.ok()) return 1;

    ShellState& state = shell();
    EditorRunState editor;
    Installation<EditorRunState> editorInstalled(editor);
    // The mixer decodes the soundtrack for the timeline's waveform, which the frames then draw.
    if (Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 1024) == 0)
        Mix_QuerySpec(&state.audioSpec.frequency, &state.audioSpec.format, &state.audioSpec.channels);
    else
        std::fprintf(stderr, "editor_bench: no mixer (%s); the timeline is measured without its waveform\n",
                     Mix_GetError());
    state.resolution = {Width, Height, Width, Height};
    state.editorVisible = state.editorOpened = true;
    state.mainWindow = gl.window();
    state.glContext = gl.context();

    // A copy, so nothing the editor might write lands in the source tree.
    ShowcaseCopy work("velloran-editor-bench");

    StillTicks ticks(1000);
    SilentMusic music;
    Transport transport(state, ticks, music);
    setTransport(&transport);
    replaceCurrentDemo(loadJsonProject("content.dat.json"));
    currentDemo().primeEffects();
    showcaseEvents = currentDemo().events.size();
    showcaseEffects = currentDemo().effects.size();
    showcaseTextures = currentDemo().textures.size();
    showcaseSamples = currentDemo().audioSamples.size();

    startUi();
    // The first frame lays the windows out as Arrange does, which opens the Viewport again;
    // the flags are set after it. The frames also read the project once for the backup baseline.
    editorFrame(true);
    openEveryToolWindowButTheViewport();
    for (int i = 0; i < 10; ++i) editorFrame(true);
    if (editorState().windows.showViewport) {
        std::fprintf(stderr, "editor_bench: the Viewport is open, so the project's render would be measured\n");
        return 1;
    }

    // The soundtrack decodes on a worker thread; give it time so every case draws the waveform.
    for (int i = 0; i < 150; ++i) {
        timelineFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    useThousandEvents(false);

    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext();
    setTransport(nullptr);
    replaceCurrentDemo(nullptr).reset();
    Mix_CloseAudio();
    return 0;
}
