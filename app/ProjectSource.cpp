/*
 * Tries the start-up sources in turn and returns the first project found, recording in the shell
 * which source won.
 */
#include "app/ProjectSource.h"

#include <cstdio>

#include "persistence/LoadError.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/ProjectFiles.h"
#include "session/Status.h"

namespace velloran {

namespace {
constexpr const char* StartupJsonFile = "content.dat.json";

bool canOpen(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    std::fclose(file);
    return true;
}
}  // namespace

std::unique_ptr<Demo> loadStartupProject(ShellState& shell) {
    try {
        if (canOpen(StartupJsonFile)) {
            // Set before loading and without the ".json" ending of the file read.
            shell.projectFileName = "content.dat";
            return loadJsonProject(StartupJsonFile);
        }
        // A null result means no appended project, so control falls through to the default.
        if (auto appended = loadAppendedProject(shell.exePath)) {
            shell.playerMode = true;
            return appended;
        }
    } catch (const LoadError& error) {
        fatalError(error.what());
    }
    return Demo::makeDefault();
}

}  // namespace velloran
