#pragma once
// Where the project comes from at start-up: "content.dat.json" in the working directory, else a
// project appended to the executable (player mode), else the default project.

#include <memory>

namespace velloran {

class Demo;
struct ShellState;

// Loads the start-up project; sets `shell.playerMode` and `shell.projectFileName` as it goes.
// A project that cannot be read ends the program through fatalError with the reason.
std::unique_ptr<Demo> loadStartupProject(ShellState& shell);

}  // namespace velloran
