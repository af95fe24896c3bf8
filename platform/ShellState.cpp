/*
 * Looks the shell state up anew on each call, keeping no copy.
 */
#include "platform/ShellState.h"

#include "platform/Installed.h"
#include "platform/PlatformState.h"

namespace velloran {

ShellState& shell() { return installed<PlatformState>().shell; }

}  // namespace velloran
