#pragma once
// Where the project comes from at start-up: "content.dat.json" in the working directory, else a
// project appended to the executable (player mode), else the default project.

#include <memory>
#include <string>

namespace velloran {

class Demo;
struct ShellState;

// True when the file ends with the four bytes "DEMO" of an appended project.
bool hasProjectFooter(const std::string& exePath);

// Loads the start-up project; sets `shell.playerMode` and `shell.projectFileName` as it goes.
// Bad project data ends the program through fatalError.
std::unique_ptr<Demo> loadStartupProject(ShellState& shell);

}  // namespace velloran
