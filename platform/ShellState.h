#pragma once
// The shell's state for one run: mode flags, the playback position, the render size and the
// few handles every subsystem may read. The composition root owns it as part of the
// PlatformState it installs (`shell()` reaches it); it holds data only, so the pure logic that
// reads it stays testable.

#include <atomic>
#include <cstdint>
#include <string>

struct SDL_Window;

namespace velloran {

class Event;
class FrameTarget;

// Window size chosen at start-up and the size of the surface the project is rendered into.
struct Resolution {
    int32_t windowWidth = 1920;   // desktop width; never changes after start-up
    int32_t windowHeight = 1080;  // windowWidth * 9 / 16; never changes after start-up
    int32_t renderWidth = 1920;   // current render target; the `resolution` uniform
    int32_t renderHeight = 1080;
};

// Mixer output format, read back after the mixer opens (sample durations use it).
struct AudioSpec {
    int frequency = 44100;
    uint16_t format = 0;
    int channels = 2;
};

// Which kind of text field holds the keyboard, as the editor last drew it. Such a field keeps the
// keys it edits with (caret moves, selection, deleting) to itself.
enum class TextFocus : uint8_t {
    None,
    Line,   // a one-line text or number field
    Block,  // a multi-line field or the code editor: also Up, Down, Page Up, Page Down and Tab
};

struct ShellState {
    // Set by the quit event, Escape, the end of the demo, the event watch and the editor's Quit.
    // The event watch may run on another thread, hence atomic.
    std::atomic<bool> quitRequested{false};
    bool editorVisible = false;             // the editor UI is drawn this frame
    bool editorOpened = false;              // Ctrl+T was pressed at least once in editor mode
    bool playerMode = false;                // the project came from the executable's own footer
    TextFocus textFocus = TextFocus::None;  // written by the editor at the end of each frame
    bool progressNotices = true;            // "Loading file ..." and the like (velloran-tool: only with --verbose)

    float currentBeat = 0.0f;  // the beat every render and view uses this frame
    float cueBeat = 0.0f;
    uint32_t startTicks = 0;     // tick count at which the music position was 0
    Event* loopEvent = nullptr;  // while set, playback loops over this event's span
    bool isFullscreen = true;    // the window starts borderless at desktop size

    Resolution resolution;
    AudioSpec audioSpec;
    std::string exePath;                          // full path of the running executable
    std::string projectFileName = "content.dat";  // Save BIN / Load BIN; at most 255 bytes

    uint32_t appIconTexture = 0;  // GL texture of the application icon (the editor's menu bar)
    SDL_Window* mainWindow = nullptr;
    void* glContext = nullptr;
    // Where the player and the editor's Viewport draw the demo; none in programs without a window
    // loop, which then draw into the bound framebuffer.
    FrameTarget* frameTarget = nullptr;
};

// The installed run's shell state (platform/PlatformState.h).
ShellState& shell();

// Longest project file name the editor's field accepts (a 256-byte buffer with its terminator).
inline constexpr std::size_t ProjectFileNameCapacity = 255;

}  // namespace velloran
