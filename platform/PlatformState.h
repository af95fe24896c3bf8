#pragma once
// The platform floor's state for one run: the shell's flags and handles, and the message log.
// The composition root owns one and installs it (platform/Installed.h); `shell()` and
// `messageLog()` reach the installed one.

#include "platform/Messages.h"
#include "platform/ShellState.h"

namespace velloran {

struct PlatformState {
    ShellState shell;
    MessageLog messages;
};

}  // namespace velloran
