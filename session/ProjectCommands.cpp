#include "session/ProjectCommands.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "audio/Music.h"
#include "persistence/LoadError.h"
#include "persistence/SaveError.h"
#include "platform/Platform.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "project/ProjectFiles.h"
#include "session/CurrentProject.h"
#include "session/SessionState.h"
#include "session/Status.h"
#include "session/Transport.h"

namespace velloran {

namespace {

ProjectCommandHooks& hooks() { return sessionState().commandHooks; }

void notify(const std::function<void()>& hook) {
    if (hook) hook();
}

// A failure: on standard error too, where a terminal user or a script looks.
void report(const std::string& message, MessageSource source) {
    std::fprintf(stderr, "%s\n", message.c_str());
    setStatus(message, MessageSeverity::Error, source);
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

// The order matters. The hook runs when the new project is already current but the old one still
// exists, so whoever holds pointers into the old project can drop them before it is destroyed on
// the last line.
void makeCurrent(std::unique_ptr<Demo> demo) {
    std::unique_ptr<Demo> previous = replaceCurrentDemo(std::move(demo));
    notify(hooks().projectReplaced);
    startCurrentProject();
    previous.reset();
}

}  // namespace

void setProjectCommandHooks(ProjectCommandHooks installed) { hooks() = std::move(installed); }

// The clock restarts last, after the music has been started and the effects primed. The check for
// a transport lets this run before one is set up.
void startCurrentProject() {
    Demo& demo = currentDemo();
    demo.startMusic();
    demo.primeEffects();
    if (hasTransport()) transport().restartClock();
}

// Unlike startCurrentProject, this neither primes the effects nor restarts the clock; the
// transport is only told that a soundtrack started.
void playReplacedSoundtrack(Demo& demo) {
    demo.startMusic();
    if (hasTransport()) transport().soundtrackStarted();
}

void loadBinaryCommand() {
    const std::string& name = shell().projectFileName;
    try {
        makeCurrent(loadBinaryProject(name));
        setStatus(loadedStatus(name, currentDemo().problems),
                  currentDemo().problems.empty() ? MessageSeverity::Info : MessageSeverity::Warning,
                  MessageSource::Load);
    } catch (const LoadError& error) {
        report(std::string("Load failed: ") + error.what(), MessageSource::Load);
    }
}

void loadJsonCommand() {
    const std::string name = shell().projectFileName + ".json";
    try {
        makeCurrent(loadJsonProject(name));
        setStatus(loadedStatus(name, currentDemo().problems),
                  currentDemo().problems.empty() ? MessageSeverity::Info : MessageSeverity::Warning,
                  MessageSource::Load);
    } catch (const LoadError& error) {
        report(error.what(), MessageSource::Load);
    }
}

void saveBinaryCommand() {
    const std::string& name = shell().projectFileName;
    try {
        saveBinaryProject(currentDemo(), name);
        // Reached only when the save did not throw, so a failed save never counts as saved.
        notify(hooks().projectSaved);
        setStatus("Saved " + name, MessageSeverity::Info, MessageSource::Save);
    } catch (const SaveError& error) {
        report(std::string("Save failed: ") + error.what(), MessageSource::Save);
    }
}

void saveJsonCommand(bool projectFiles) {
    const std::string name = shell().projectFileName + ".json";
    try {
        const std::vector<std::string> heldBack = saveJsonProject(currentDemo(), name, projectFiles);
        if (!heldBack.empty()) {
            // The project on disk lacks these edits: it stays unsaved, and the Shader Editor
            // shows the program with its choices.
            notify(hooks().sourceHeldBack);
            const std::vector<std::string> sources = heldBackSourceFiles(currentDemo());
            const std::vector<std::string> others(heldBack.begin() + static_cast<std::ptrdiff_t>(sources.size()),
                                                  heldBack.end());
            std::string text = "Saved " + name + " but not ";
            if (!sources.empty())
                text += joined(sources) +
                        ": changed on disk by another program; choose \"Reload from disk\" or "
                        "\"Keep mine\" in the Shader Editor";
            if (!others.empty())
                text += (sources.empty() ? "" : "; nor ") + joined(others) +
                        ": changed on disk by another program since the project read it; save again to write the "
                        "project's copy over it";
            report(text, MessageSource::Save);
            return;
        }
        notify(hooks().projectSaved);
        // A complete project wins over resources/ when it loads: say that it holds everything.
        setStatus(projectFiles ? "Saved " + name
                               : "Saved " + name +
                                     " complete: every resource and shader source is inside it; "
                                     "no file in resources/ was written",
                  MessageSeverity::Info, MessageSource::Save);
    } catch (const SaveError& error) {
        report(std::string("Save failed: ") + error.what(), MessageSource::Save);
    }
}

void importMusicCommand() {
    const std::string path = "resources/music.mp3";
    // A missing file would leave the project without its soundtrack; keep the one it has.
    if (!std::filesystem::is_regular_file(path)) {
        report("Import failed: " + path + " not found", MessageSource::Import);
        return;
    }
    try {
        MessageScope scope(MessageSource::Import, path);
        // Writes straight into the current project's music. An import that throws skips
        // markChanged and the success message.
        importMusic(path, currentDemo().music);
        // Not undoable (the history keeps no resource bytes), but the new soundtrack is unsaved work.
        markChanged(currentDemo());
        setStatus("Imported " + path, MessageSeverity::Info, MessageSource::Import);
    } catch (const LoadError& error) {
        report(std::string("Import failed: ") + error.what(), MessageSource::Import);
    }
}

// Runs no projectSaved hook, because an export is not a save of the project: edits that were
// unsaved before it remain so. The relative name puts the result in the working directory.
void exportExecutableCommand() {
    try {
        exportExecutable(currentDemo(), shell().exePath, "demo.exe");
    } catch (const SaveError& error) {
        report(std::string("Export failed: ") + error.what(), MessageSource::Save);
    }
}

std::string windowsPlayerPath() { return platform::windowsPlayerBeside(shell().exePath); }

bool windowsPlayerAvailable() {
    std::error_code ignored;
    return std::filesystem::is_regular_file(platform::utf8Path(windowsPlayerPath()), ignored);
}

void exportWindowsExecutableCommand() {
    if (!windowsPlayerAvailable()) {
        report("Export failed: no Windows player at " + windowsPlayerPath() + "; " + WindowsPlayerHint,
               MessageSource::Save);
        return;
    }
    try {
        exportExecutable(currentDemo(), windowsPlayerPath(), "demo.exe");
        setStatus("Exported demo.exe for Windows", MessageSeverity::Info, MessageSource::Save);
    } catch (const SaveError& error) {
        report(std::string("Export failed: ") + error.what(), MessageSource::Save);
    }
}

}  // namespace velloran
