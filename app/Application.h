#pragma once
#include <string>

namespace velloran {

// Starts SDL, the mixer, the window and the UI, loads the project and runs the frame loop.
// Returns a non-zero code only for an early start-up failure; a normal run ends the process
// through exit(0).
int runApplication(const std::string& exePath);

// What the player's frame shows behind the project; offline renders clear to it as well.
inline constexpr float PlayerBackground[3] = {0.45f, 0.55f, 0.60f};

}  // namespace velloran
