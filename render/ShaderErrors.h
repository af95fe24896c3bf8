#pragma once
// Driver build messages split into (source string, line, text), so an editor can put each on
// its line. GL drivers each write their own format; these are understood:
//
//   Mesa      0:12(5): error: `foo' undeclared
//   NVIDIA    0(12) : error C1008: undefined variable "foo"
//   AMD       ERROR: 0:12: 'foo' : undeclared identifier      (also Intel on Windows, Apple)
//
// Line numbers are as the driver counts them: 1-based within the source string. A message
// line in none of these forms (a summary such as "ERROR: 1 compilation errors.", a linker
// message) is kept with line 0 so it can still be listed. No GL here.

#include <string>
#include <string_view>
#include <vector>

namespace velloran {

struct ShaderMessage {
    int source = 0;    // index of the source string the driver names (0: we send one string)
    int line = 0;      // 1-based; 0 when the message names no line
    std::string text;  // the message without its location, e.g. "error: `foo' undeclared"
    bool warning = false;
    friend bool operator==(const ShaderMessage&, const ShaderMessage&) = default;
};

// The lines of a shared source put in front of a program's own text are numbered from this one
// on, as source string 1: a driver that names the wrong string for some messages (Mesa does,
// for undeclared names) still tells the two texts apart. No text of a program's own is as long.
inline constexpr int SharedSourceFirstLine = 1000001;

// True when `message` is on the lines of the shared source; its line becomes that text's own
// line and its source 1.
bool takeSharedSourceLine(ShaderMessage& message);

// Every non-empty line of `log` as a message, in order. The success text of a build
// ("Compilation successful.") yields nothing.
std::vector<ShaderMessage> parseShaderLog(std::string_view log);

}  // namespace velloran
