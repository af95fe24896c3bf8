#include "app/ProjectCommands.h"

#include <cstdio>

#include "app/CurrentProject.h"
#include "platform/ShellState.h"
#include "app/Status.h"
#include "app/Transport.h"
#include "project/Demo.h"
#include "persistence/LoadError.h"
#include "project/ProjectFiles.h"
#include "persistence/SaveError.h"

namespace velloran {

namespace {

void report(const std::string& message) {
    std::printf("%s\n", message.c_str());
    setStatus(message);
}

void makeCurrent(std::unique_ptr<Demo> demo) {
    std::unique_ptr<Demo> previous = replaceCurrentDemo(std::move(demo));
    startCurrentProject();
    previous.reset();
}

}  // namespace

void startCurrentProject() {
    Demo& demo = currentDemo();
    demo.startMusic();
    demo.primeEffects();
    if (hasTransport()) transport().restartClock();
}

void loadBinaryCommand() {
    const std::string& name = shell().projectFileName;
    try {
        makeCurrent(loadBinaryProject(name));
        setStatus("Loaded " + name);
    } catch (const LoadError& error) {
        report(std::string("Load failed: ") + error.what());
    }
}

void loadJsonCommand() {
    const std::string name = shell().projectFileName + ".json";
    try {
        makeCurrent(loadJsonProject(name));
        setStatus("Loaded " + name);
    } catch (const LoadError& error) {
        report(error.what());
    }
}

void saveBinaryCommand() {
    const std::string& name = shell().projectFileName;
    try {
        saveBinaryProject(currentDemo(), name);
        setStatus("Saved " + name);
    } catch (const SaveError& error) {
        report(std::string("Save failed: ") + error.what());
    }
}

void saveJsonCommand(bool projectFiles) {
    const std::string name = shell().projectFileName + ".json";
    try {
        saveJsonProject(currentDemo(), name, projectFiles);
        setStatus("Saved " + name);
    } catch (const SaveError& error) {
        report(std::string("Save failed: ") + error.what());
    }
}

void exportExecutableCommand() {
    try {
        exportExecutable(currentDemo(), shell().exePath, "demo.exe");
    } catch (const SaveError& error) {
        report(std::string("Export failed: ") + error.what());
    }
}

}  // namespace velloran
