/*
 * Looks at windows from outside, through its own X connection: finds them by title, reads their
 * geometry, border hint and pixels, and asks them to close. A test opens an X11Session, waits for
 * a window and passes the handle on to the other methods. Since the window may vanish between two
 * calls, X errors are swallowed by a handler and show up as failed calls. One separate function
 * reads a process's CPU time from /proc.
 */
#include "tests/support/X11Window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace velloran::test {

namespace {

// Other tests open and close windows on the same X server at any moment, so a window found while
// walking the tree may be gone by the time it is asked about. Such a window is simply not the
// one looked for; Xlib's default handler would end the whole test binary instead.
int skipVanishedWindows(Display*, XErrorEvent* error) {
    // Xlib ignores the returned value; what matters is that the handler returns, so the failed
    // request reports failure to its caller. Other errors are printed and do not end the process
    // either.
    if (error->error_code == BadWindow || error->error_code == BadDrawable || error->error_code == BadMatch) return 0;
    std::fprintf(stderr, "X error %d (request %d)\n", error->error_code, error->request_code);
    return 0;
}

}  // namespace

X11Session::X11Session() {
    // The handler applies to the whole process, not just this connection, and stays in place after
    // the session ends.
    XSetErrorHandler(skipVanishedWindows);
    display_ = XOpenDisplay(nullptr);
    if (display_) {
        // Without a window manager these atoms do not exist and SDL would skip setting them.
        XInternAtom(display_, "_MOTIF_WM_HINTS", False);
        XSync(display_, False);
    }
}

X11Session::~X11Session() {
    if (display_) XCloseDisplay(display_);
}

int X11Session::screenWidth() const { return DisplayWidth(display_, DefaultScreen(display_)); }
int X11Session::screenHeight() const { return DisplayHeight(display_, DefaultScreen(display_)); }

// Searches depth first from `w`. A window with the right title that is not yet viewable does not
// count, and the search goes on through its children.
static std::optional<Window> findByTitle(Display* d, Window w, const std::string& title) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        bool match = title == name;
        XFree(name);
        if (match) {
            XWindowAttributes a;
            if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return w;
        }
    }
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) return std::nullopt;
    std::optional<Window> found;
    for (unsigned i = 0; i < count && !found; ++i) found = findByTitle(d, children[i], title);
    if (children) XFree(children);
    return found;
}

std::optional<Window> X11Session::waitForWindow(const std::string& title, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // The deadline is checked before the search, so a timeout of zero returns nothing without
    // looking.
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto w = findByTitle(display_, DefaultRootWindow(display_), title)) return w;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

X11Session::Geometry X11Session::geometry(Window w) {
    // Zeroed first, so a window that has vanished gives a geometry of zeros. The position is
    // relative to the parent window.
    XWindowAttributes a{};
    XGetWindowAttributes(display_, w, &a);
    return {a.x, a.y, a.width, a.height};
}

bool X11Session::isBorderless(Window w) {
    Atom hints = XInternAtom(display_, "_MOTIF_WM_HINTS", True);
    if (hints == None) return false;
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, w, hints, 0, 5, False, AnyPropertyType, &type, &format, &count, &after, &data) !=
            Success ||
        !data) {
        return false;
    }
    bool borderless = false;
    if (format == 32 && count >= 3) {
        // Xlib hands over format 32 data as an array of long, even where long has 64 bits. Flags 2
        // with decorations 0 means borderless; flags 2 with decorations 1 does not.
        const long* values = reinterpret_cast<const long*>(data);
        borderless = (values[0] & 2) != 0 && values[2] == 0;  // decorations flag set, no decorations
    }
    XFree(data);
    return borderless;
}

Rgba X11Session::pixel(Window w, int x, int y) {
    XImage* image = XGetImage(display_, w, x, y, 1, 1, AllPlanes, ZPixmap);
    // A vanished window, or a point outside it, ends here; the alpha of 0 tells this apart from a
    // black pixel, whose alpha is 255.
    if (!image) return {0, 0, 0, 0};
    unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    // Assumes eight bits per channel with red on top: 0x336699 gives 51, 102, 153.
    return {static_cast<uint8_t>((p >> 16) & 0xFF), static_cast<uint8_t>((p >> 8) & 0xFF),
            static_cast<uint8_t>(p & 0xFF), 255};
}

void X11Session::sendCloseRequest(Window w) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With no event mask the event goes to the client that created the window, just as a window
    // manager's close request would.
    XSendEvent(display_, w, False, NoEventMask, &event);
    // The request would otherwise sit in Xlib's buffer until some later call sent it.
    XFlush(display_);
}

long processCpuTicks(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name, field 2, is in parentheses and may itself hold spaces or parentheses, so
    // only the last ')' marks its end. An unreadable file, as for a process that is gone, gives
    // -1.
    auto close = content.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(content.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    // Skipping ") " leaves field 3 as the first one read; fields 14 and 15 are the user and system
    // time in clock ticks.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

}  // namespace velloran::test
