#include "app/Application.h"

#include <GL/glew.h>
#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/DisplaySync.h"
#include "app/FrameControl.h"
#include "app/Loader.h"
#include "app/ProjectSource.h"
#include "app/RunState.h"
#include "assets/BuiltinAssets.h"
#include "editor/Editor.h"
#include "editor/TimelineView.h"
#include "platform/Platform.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "render/FrameTarget.h"
#include "render/Texture.h"
#include "session/CurrentProject.h"
#include "session/LiveControl.h"
#include "session/ProjectCommands.h"
#include "session/RocketSync.h"
#include "session/Status.h"
#include "session/Transport.h"

namespace velloran {

namespace {

constexpr const char* WindowTitle = "Velloran :: 0.10";

// Gives Transport its time from SDL's millisecond counter; behind the interface, another tick
// source can take its place.
class SdlTicks : public TickSource {
public:
    uint32_t ticks() override { return SDL_GetTicks(); }
};

// Acts on SDL_mixer's one music stream, so Mix_OpenAudio must have succeeded before the transport
// uses it.
class MixerMusic : public MusicControl {
public:
    void pause() override { Mix_PauseMusic(); }
    void resume() override { Mix_ResumeMusic(); }
    void setPositionSeconds(double seconds) override { Mix_SetMusicPosition(seconds); }
};

// Borrows the window without owning it: the window has to exist before this object and outlive its
// use.
class SdlWindowControl : public WindowControl {
public:
    explicit SdlWindowControl(SDL_Window* window) : window_(window) {}
    void setFullscreenDesktop(bool fullscreen) override {
        // Flag 0 returns to a normal window; the desktop variant of full screen keeps the
        // desktop's video mode instead of switching it.
        SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }
    void setResizable(bool resizable) override { SDL_SetWindowResizable(window_, resizable ? SDL_TRUE : SDL_FALSE); }

private:
    SDL_Window* window_;
};

void printStartupFailure(const char* step, const char* detail) {
    std::fprintf(stderr, "Velloran could not start: %s failed: %s\n", step, detail);
    std::fflush(stderr);
}

// SDL reads these values while it creates the window and the context, so the call has to come
// before SDL_CreateWindow; an existing window would not change.
void setGlAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
}

// Shaders use "#version 150", which needs OpenGL 3.2.
bool glVersionSupported() {
    // Starting from 0 matters: a context too old to know these two queries leaves the variables
    // untouched, and 0.0 is then refused. Of the versions that do answer, 3.1 is refused while 3.2
    // and 4.0 pass.
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    return major > 3 || (major == 3 && minor >= 2);
}

void printGlStrings() {
    auto text = [](GLenum name) {
        // glGetString returns null on an error, and printing null through %s is undefined, so null
        // becomes an empty text.
        const GLubyte* s = glGetString(name);
        return s ? reinterpret_cast<const char*>(s) : "";
    };
    std::printf("OpenGL version: %s\n", text(GL_VERSION));
    std::printf("GLSL version: %s\n", text(GL_SHADING_LANGUAGE_VERSION));
    std::printf("Vendor: %s\n", text(GL_VENDOR));
    std::printf("Renderer: %s\n", text(GL_RENDERER));
}

void initUi(SDL_Window* window, SDL_GLContext context, EditorState& editor) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    registerTimelineSettings(editor);  // before the first frame reads the settings file
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    ImGui_ImplSDL2_InitForOpenGL(window, context);
    ImGui_ImplOpenGL3_Init("#version 150");
    io.ConfigWindowsMoveFromTitleBarOnly = true;
    ImGui::StyleColorsDark();
    // The built-in font stops at Latin-1; the ellipsis of menu labels comes from a system font
    // merged into it, and stays a question mark only where none is installed.
    io.Fonts->AddFontDefault();
    const std::string punctuation = platform::systemUiFontPath();
    if (!punctuation.empty()) {
        static const ImWchar ellipsis[] = {0x2026, 0x2026, 0};
        ImFontConfig merge;
        merge.MergeMode = true;
        io.Fonts->AddFontFromFileTTF(punctuation.c_str(), 13.0f, &merge, ellipsis);
    }
}

// Keys reach the project's ShaderToy keyboard unless a text field or the code editor has them.
void feedShaderToyKeyboard(const SDL_Event& event, const ImGuiIO& io) {
    if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return;
    const int code = shaderToyKeyCode(event.key.keysym.sym);
    if (code < 0) return;
    // A release passes even while a text field has the keyboard: a key that went down before the
    // field got focus would otherwise stay pressed for the project. Presses are stricter, and
    // auto-repeats are dropped.
    if (event.type == SDL_KEYUP) currentDemo().keyboard.release(code);
    else if (!event.key.repeat && !io.WantTextInput) currentDemo().keyboard.press(code);
}

void runFrameLoop(ShellState& state, EditorRunState& editor, FrameControl& frames, DisplaySync& display) {
    ImGuiIO& io = ImGui::GetIO();
    while (!state.quitRequested) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        frames.beginFrame();

        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            ImGui_ImplSDL2_ProcessEvent(&event);
            if (event.type == SDL_QUIT) frames.quitEvent();
            else if (event.type == SDL_KEYDOWN) frames.keyPressed(event.key.keysym.sym, event.key.keysym.mod);
            else if (event.type == SDL_KEYUP) frames.keyReleased(event.key.keysym.sym, event.key.keysym.mod);
            feedShaderToyKeyboard(event, io);
        }

        // What OSC and MIDI sent since the last frame acts before anything draws this one.
        if (LiveControl* live = liveControl()) live->update(currentDemo(), transport());
        if (RocketSync* rocket = rocketSync()) rocket->update(currentDemo(), transport(), liveControl());

        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        prepareKeyboardNavigation(frames.keyboardNavigationPaused());
        ImGui::NewFrame();
        bool ownsView = false;
        if (state.editorVisible) {
            ownsView = drawEditor(editor, state.projectFileName, frames.ctrlKey(), frames.ctrlShiftKey());
        } else {
            ImGui::SetMouseCursor(ImGuiMouseCursor_None);
        }
        ImGui::Render();
        if (RocketSync* rocket = rocketSync()) rocket->sendChanges(currentDemo(), transport());
        SDL_GL_MakeCurrent(state.mainWindow, state.glContext);
        glClearColor(PlayerBackground[0], PlayerBackground[1], PlayerBackground[2], 1.00f);
        glClear(GL_COLOR_BUFFER_BIT);

        if (!state.editorVisible || !ownsView) {
            const int width = static_cast<int32_t>(io.DisplaySize.x), height = static_cast<int32_t>(io.DisplaySize.y);
            state.resolution.renderWidth = width;
            state.resolution.renderHeight = height;
            glViewport(0, 0, width, height);
            // Drawn into the frame target and blitted, so captures are plain GPU copies; straight
            // into the window when the target cannot be made.
            const bool targeted = state.frameTarget && state.frameTarget->begin(width, height, PlayerBackground);
            currentDemo().renderAtBeat(state.currentBeat);
            if (targeted) {
                state.frameTarget->end();
                state.frameTarget->blitToWindow(width, height);
            }
        }
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        // The player always shows one picture per display refresh; the editor as View > VSync says.
        display.want(!state.editorVisible || editor.state.vsync);
        display.swap();
    }
}

}  // namespace

int runApplication(const std::string& exePath) {
    // Every floor's run state, installed before any of SDL's threads start; the exit at the end
    // runs no destructors, so it outlives them (and the project it holds goes with the process).
    RunState run;
    ShellState& state = run.platform.shell;
    SessionState& session = run.session;
    EditorRunState& editor = run.editor;

    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        SDL_Log("Failed to initialize SDL: %s", SDL_GetError());  // one line on standard error
        return 1;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 1024) == -1) {
        printStartupFailure("opening the audio device (Mix_OpenAudio)", Mix_GetError());
        return -1;
    }
    Mix_QuerySpec(&state.audioSpec.frequency, &state.audioSpec.format, &state.audioSpec.channels);
    TTF_Init();
    setGlAttributes();

    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) {
        SDL_Log("SDL_GetDesktopDisplayMode failed: %s", SDL_GetError());
        return 1;
    }
    state.resolution = Resolution{};
    state.resolution.windowWidth = state.resolution.renderWidth = desktop.w;
    state.resolution.windowHeight = state.resolution.renderHeight = desktop.w * 9 / 16;

    state.mainWindow =
        SDL_CreateWindow(WindowTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, state.resolution.windowWidth,
                         state.resolution.windowHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS);
    if (!state.mainWindow) {
        printStartupFailure("creating the window", SDL_GetError());
        return 1;
    }
    SDL_GLContext context = SDL_GL_CreateContext(state.mainWindow);
    if (!context) {
        printStartupFailure("creating the OpenGL context", SDL_GetError());
        return 1;
    }
    state.glContext = context;
    glewExperimental = GL_TRUE;
    GLenum glewStatus = glewInit();
    if (glewStatus != GLEW_OK) {
        printStartupFailure("loading OpenGL functions (GLEW)",
                            reinterpret_cast<const char*>(glewGetErrorString(glewStatus)));
        return 1;
    }
    glGetError();  // GLEW may leave an error behind on core contexts
    printGlStrings();
    if (!glVersionSupported()) {
        printStartupFailure("checking the OpenGL version", "OpenGL 3.2 or later is required");
        return 1;
    }

    initUi(state.mainWindow, context, editor.state);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    SdlTicks ticks;
    MixerMusic music;
    SdlWindowControl window(state.mainWindow);
    Transport programTransport(state, ticks, music, &window);
    session.transport = &programTransport;

    Loader loader;
    setLoadProgressHandler([&loader](uint64_t read, uint64_t total) { loader.drawFrame(read, total); });
    state.exePath = exePath;
    replaceCurrentDemo(loadStartupProject(state));
    loader.finish(currentDemo().objectCount);
    currentDemo().primeEffects();
    currentDemo().startMusic();
    programTransport.restartClock();

    SDL_AddEventWatch(quitWatch, nullptr);
    drainGlErrors("flushing");
    Texture appIcon("app_icon", AppIconImage.data, AppIconImage.size);
    state.appIconTexture = appIcon.glTexture;

    FrameControl frames(state, programTransport);
    auto live = std::make_unique<LiveControl>();
    session.liveControl = live.get();
    RocketSync rocket;
    session.rocketSync = &rocket;
    FrameTarget frameTarget;
    state.frameTarget = &frameTarget;
    DisplaySync display(state.mainWindow);
    if (!state.quitRequested) runFrameLoop(state, editor, frames, display);

    SDL_DelEventWatch(quitWatch, nullptr);
    // The sockets' and ports' threads end here; the exit below runs no destructors.
    session.rocketSync = nullptr;
    session.liveControl = nullptr;
    currentDemo().liveValues = nullptr;
    live.reset();
    // The UI writes its settings file a few seconds after a window moved; a quit within those
    // seconds would forget the move. The player never shows the editor and leaves no file.
    if (state.editorOpened && ImGui::GetIO().IniFilename) ImGui::SaveIniSettingsToDisk(ImGui::GetIO().IniFilename);
    // Objects the undo history keeps out of the project are freed while GL and audio still run;
    // the project itself is not released: its GL objects and sounds go with the process.
    setProjectEditRecorder(nullptr);
    editor.state.history.reset(currentDemo());
    editor.state.timeline.waveform.reset();  // waits for a soundtrack decode still running
    replaceCurrentDemo(nullptr).release();
    state.frameTarget = nullptr;
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(state.mainWindow);
    SDL_Quit();
    std::fflush(stdout);
    std::exit(0);
}

}  // namespace velloran
