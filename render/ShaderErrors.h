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

// Every non-empty line of `log` as a message, in order. The success text of a build
// ("Compilation successful.") yields nothing.
std::vector<ShaderMessage> parseShaderLog(std::string_view log);

}  // namespace velloran
