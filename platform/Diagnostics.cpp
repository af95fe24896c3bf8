#include "platform/Diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/ShellState.h"

namespace velloran {

namespace {

// Driver logs and parser messages may end in newlines of their own; the line ends exactly once.
void writeLine(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) return;
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(length));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    text += '\n';
    std::fputs(text.c_str(), stderr);
}

}  // namespace

void notice(const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeLine(format, args);
    va_end(args);
}

void progressNotice(const char* format, ...) {
    if (!shell().progressNotices) return;
    va_list args;
    va_start(args, format);
    writeLine(format, args);
    va_end(args);
}

}  // namespace velloran
