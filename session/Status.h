#pragma once
// Process helpers every subsystem may call: the fatal exit, the transient status text
// and the OpenGL error drain.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Messages.h"

namespace velloran {

// Writes "crash.txt" in the current directory ("Fatal error: <message>\nExiting.") and exits with 1.
[[noreturn]] void fatalError(std::string_view message);

// The status text stays visible for this long after `setStatus`.
inline constexpr uint32_t StatusDurationMs = 2000;

// Remembers the text and the moment it was set (`nowTicks` is the SDL tick count). The text also
// goes to the message log, which keeps it after the status has gone: a refusal is a warning, a
// failure an error.
void setStatus(std::string_view text, uint32_t nowTicks, MessageSeverity severity = MessageSeverity::Info,
               MessageSource source = MessageSource::Command);
// Uses SDL_GetTicks.
void setStatus(std::string_view text, MessageSeverity severity = MessageSeverity::Info,
               MessageSource source = MessageSource::Command);
// setStatus, and the same text as one line on standard error for whoever started the program:
// for what a live input or a sync peer could not do, or a socket open to other machines.
void announceStatus(std::string_view text, MessageSeverity severity);
// The stored text while fewer than 2000 ms have passed since it was set, else empty.
std::string currentStatus(uint32_t nowTicks);
std::string currentStatus();

// The status after a load: "Loaded <name>", followed by the first thing the load noticed
// (the rest are printed as the load runs) and how many more there are.
std::string loadedStatus(std::string_view name, const std::vector<std::string>& problems);

// Reads glGetError until it reports no error; prints "ERROR! <label>: <hex code>" for each (and
// logs it as an error).
void drainGlErrors(std::string_view label);

}  // namespace velloran
