/*
 * Turns printf-style or ready-made text into one trimmed line, writes it to standard error and
 * posts the same line to the message log. The printf-style functions take their source from the
 * innermost scope, while diagnostic is given one by its caller. Only the logged copy may gain the
 * scope's file name in front.
 */
#include "platform/Diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/ShellState.h"

namespace velloran {

namespace {

std::string format(const char* format, va_list args) {
    va_list copy;
    // Measuring uses up a va_list, so the first pass runs on a copy and args is still fresh for
    // the second.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // The callers go on with the empty text, so a formatting failure still prints a blank line and
    // posts a message.
    if (length < 0) return {};
    // One byte more for the terminator vsnprintf writes: "abc" measures 3, gets 4 bytes and is cut
    // back to 3.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// Driver logs and parser messages may end in newlines of their own; the line ends exactly once.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

void printLine(const std::string& text) {
    const std::string line = text + '\n';
    std::fputs(line.c_str(), stderr);
}

void post(MessageSeverity severity, MessageSource source, const std::string& text) {
    postMessage(severity, source, MessageScope::withFile(text));
}

}  // namespace

void notice(const char* text, ...) {
    va_list args;
    va_start(args, text);
    const std::string line = trimmed(format(text, args));
    va_end(args);
    printLine(line);
    post(MessageSeverity::Warning, MessageScope::currentSource(), line);
}

void errorNotice(const char* text, ...) {
    va_list args;
    va_start(args, text);
    const std::string line = trimmed(format(text, args));
    va_end(args);
    printLine(line);
    post(MessageSeverity::Error, MessageScope::currentSource(), line);
}

void progressNotice(const char* text, ...) {
    va_list args;
    va_start(args, text);
    const std::string line = trimmed(format(text, args));
    va_end(args);
    if (shell().progressNotices) printLine(line);
    post(MessageSeverity::Info, MessageScope::currentSource(), line);
}

void diagnostic(MessageSeverity severity, MessageSource source, std::string_view text) {
    const std::string line = trimmed(std::string(text));
    printLine(line);
    post(severity, source, line);
}

}  // namespace velloran
