/*
 * A status text goes two ways: the session state holds the latest one for a short display, and the
 * message log keeps it. Each way of setting it ends in the setStatus that takes a tick count. The
 * fatal exit uses neither and relies on plain C output alone.
 */
#include "session/Status.h"

#include <GL/glew.h>
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "session/SessionState.h"

namespace velloran {

// A string_view need not end in a zero byte, so the length is passed as the precision of each
// print.
void fatalError(std::string_view message) {
    // Also on standard error, for whoever started the program from a terminal or a script.
    std::fprintf(stderr, "Velloran stopped: %.*s\n", static_cast<int>(message.size()), message.data());
    std::FILE* file = std::fopen("crash.txt", "w");
    if (!file) {
        std::printf("Error opening file!\n");
    } else {
        std::fprintf(file, "Fatal error: %.*s\n", static_cast<int>(message.size()), message.data());
        std::fputs("Exiting.", file);
        std::fclose(file);
    }
    std::fflush(stdout);
    std::exit(1);
}

void setStatus(std::string_view text, uint32_t nowTicks, MessageSeverity severity, MessageSource source) {
    StatusLine& status = sessionState().status;
    status.text.assign(text);
    status.setAt = nowTicks;
    postMessage(severity, source, std::string(text));
}

void setStatus(std::string_view text, MessageSeverity severity, MessageSource source) {
    setStatus(text, SDL_GetTicks(), severity, source);
}

void announceStatus(std::string_view text, MessageSeverity severity) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    setStatus(text, severity);
}

std::string loadedStatus(std::string_view name, const std::vector<std::string>& problems) {
    std::string text = "Loaded " + std::string(name);
    if (problems.empty()) return text;
    text += "; warning: " + problems.front();
    // Three problems give "Loaded x; warning: <first> (and 2 more in Messages, Ctrl+Shift+O)".
    if (problems.size() > 1)
        text += " (and " + std::to_string(problems.size() - 1) + " more in Messages, Ctrl+Shift+O)";
    return text;
}

std::string currentStatus(uint32_t nowTicks) {
    const StatusLine& status = sessionState().status;
    // The unsigned difference stays right when the tick count wraps: set at 0xFFFFFF00 and read at
    // 0x100, the age is 512 ms.
    if (static_cast<uint32_t>(nowTicks - status.setAt) < StatusDurationMs) return status.text;
    return {};
}

std::string currentStatus() { return currentStatus(SDL_GetTicks()); }

void drainGlErrors(std::string_view label) {
    // Each glGetError call returns one recorded error and clears it, so a single call could leave
    // others behind.
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
        std::printf("ERROR! %.*s: %x\n", static_cast<int>(label.size()), label.data(), error);
        char code[16];
        std::snprintf(code, sizeof code, "%x", error);
        postMessage(MessageSeverity::Error, MessageScope::currentSource(),
                    "OpenGL error " + std::string(code) + " (" + std::string(label) + ")");
    }
}

}  // namespace velloran
