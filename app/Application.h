#pragma once
#include <string>

namespace velloran {

// Starts SDL, the mixer, the window and the UI, loads the project and runs the frame loop.
// Returns a non-zero code only for an early start-up failure; a normal run ends the process
// through exit(0).
int runApplication(const std::string& exePath);

}  // namespace velloran
