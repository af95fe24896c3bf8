// The editor's own cost per frame at 1280 x 720: every tool window open except the Viewport
// (which would render the project, and the project's render is not the editor's cost), with a
// copy of examples/showcase as the current project. One iteration is NewFrame, drawEditor,
// Render and the UI's GL draw, finished with glFinish so deferred driver work is counted.
// The peer leaves out the UI's GL draw; the difference is what drawing the UI's triangles costs.
// The CPU column is the calling thread's time, the editor's own cost; the wall time also holds
// the rasterisation, which under a software renderer (llvmpipe) runs on the CPU's other threads.
//
// Run under a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" env SDL_AUDIODRIVER=dummy ./build/bench/editor/editor_bench

#include <GL/glew.h>
#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "editor/Editor.h"
#include "editor/EditorCommands.h"
#include "editor/EditorState.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/ProjectFiles.h"
#include "session/CurrentProject.h"
#include "session/Transport.h"

using namespace velloran;

namespace {

constexpr int Width = 1280;
constexpr int Height = 720;

struct StillTicks : TickSource {
    uint32_t ticks() override { return 1000; }
};
struct SilentMusic : MusicControl {
    void pause() override {}
    void resume() override {}
    void setPositionSeconds(double) override {}
};

std::string projectFileName = "content.dat";

void editorFrame(bool drawUi) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    drawEditor(projectFileName, 0, 0);
    ImGui::Render();
    if (drawUi) {
        glViewport(0, 0, Width, Height);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        glFinish();
    }
}

void BM_EditorFrame(benchmark::State& state) {
    for (auto _ : state) editorFrame(true);
    state.counters["vertices"] = ImGui::GetDrawData()->TotalVtxCount;
}

void BM_EditorFrameWithoutUiDraw(benchmark::State& state) {
    for (auto _ : state) editorFrame(false);
}

BENCHMARK(BM_EditorFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_EditorFrameWithoutUiDraw)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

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
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
        std::fprintf(stderr, "editor_bench: SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("editor_bench", 0, 0, Width, Height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    glewExperimental = GL_TRUE;
    if (!context || glewInit() != GLEW_OK) {
        std::fprintf(stderr, "editor_bench: no OpenGL 3.2 context: %s\n", SDL_GetError());
        return 1;
    }
    glGetError();
    std::printf("GL renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    ShellState& state = shell();
    state.resolution = {Width, Height, Width, Height};
    state.editorVisible = state.editorOpened = true;
    state.mainWindow = window;
    state.glContext = context;

    // A copy, so nothing the editor might write lands in the source tree.
    const std::filesystem::path work = std::filesystem::temp_directory_path() / "velloran-editor-bench";
    std::filesystem::remove_all(work);
    std::filesystem::copy(std::string(VELLORAN_SOURCE_DIR) + "/examples/showcase", work,
                          std::filesystem::copy_options::recursive);
    std::filesystem::current_path(work);

    StillTicks ticks;
    SilentMusic music;
    Transport transport(state, ticks, music);
    setTransport(&transport);
    replaceCurrentDemo(loadJsonProject("content.dat.json"));
    currentDemo().primeEffects();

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

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext();
    setTransport(nullptr);
    replaceCurrentDemo(nullptr).reset();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(work);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
