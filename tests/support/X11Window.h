#pragma once
// Looking at the real program's window from an end-to-end test: find it by title, read its
// geometry, hints and pixels, and send it a close request, over the test's own X connection.

#include <X11/Xlib.h>

#include <chrono>
#include <optional>
#include <string>

#include "tests/support/GlTest.h"

namespace velloran::test {

class X11Session {
public:
    X11Session();  // opens $DISPLAY; interns the hint atoms a window manager would
    ~X11Session();
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    bool ok() const { return display_ != nullptr; }
    int screenWidth() const;
    int screenHeight() const;

    // Waits for a mapped top-level window with this exact title.
    std::optional<Window> waitForWindow(const std::string& title, std::chrono::milliseconds timeout);
    struct Geometry {
        int x, y, width, height;
    };
    Geometry geometry(Window w);
    // True when the window asks for no decorations (Motif hints).
    bool isBorderless(Window w);
    Rgba pixel(Window w, int x, int y);  // origin top-left
    void sendCloseRequest(Window w);     // WM_DELETE_WINDOW, as a window manager sends it

private:
    Display* display_ = nullptr;
};

// CPU time (user + system, in clock ticks) a process has used so far; -1 if unknown.
long processCpuTicks(int pid);

}  // namespace velloran::test
