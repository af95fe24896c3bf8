/*
 * Carries out the load, save, import and export commands on the current project and reports how
 * they went. A new project is loaded completely before makeCurrent swaps it in, so a failed load
 * leaves the old one in place. LoadError and SaveError end here as status texts, while other
 * exceptions pass on to the caller. The file names derive from the shell's project name, with
 * .json added for the text form.
 */
#include "app/ProjectCommands.h"

#include <cstdio>
#include <filesystem>

#include "app/CurrentProject.h"
#include "platform/ShellState.h"
#include "app/Status.h"
#include "app/Transport.h"
#include "audio/Music.h"
#include "editor/BackupWriter.h"
#include "editor/EditorState.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "persistence/LoadError.h"
#include "project/ProjectFiles.h"
#include "persistence/SaveError.h"

namespace velloran {

namespace {

// Used for failures, which also go to standard output; successes set the status alone.
void report(const std::string& message) {
    std::printf("%s\n", message.c_str());
    setStatus(message);
}

// The old project stays alive in previous until selections, watches and history have let go of it
// and the new one has started. Destroying it earlier could leave them pointing at freed objects.
void makeCurrent(std::unique_ptr<Demo> demo) {
    std::unique_ptr<Demo> previous = replaceCurrentDemo(std::move(demo));
    forgetProject(editorState().selections);
    editorState().watches.forget();
    editorState().history.reset(currentDemo());
    startCurrentProject();
    previous.reset();
}

}  // namespace

// With two warnings the text reads "Loaded name; first; second".
std::string loadedStatus(const std::string& fileName, const Demo& demo) {
    std::string text = "Loaded " + fileName;
    for (const std::string& warning : demo.duplicateNameWarnings) text += "; " + warning;
    return text;
}

void startCurrentProject() {
    Demo& demo = currentDemo();
    demo.startMusic();
    demo.primeEffects();
    // The guard allows a call before any transport has been registered. The restart comes last,
    // after the priming work.
    if (hasTransport()) transport().restartClock();
}

void loadBinaryCommand() {
    const std::string& name = shell().projectFileName;
    try {
        makeCurrent(loadBinaryProject(name));
        setStatus(loadedStatus(name, currentDemo()));
    } catch (const LoadError& error) {
        report(std::string("Load failed: ") + error.what());
    }
}

void loadJsonCommand() {
    const std::string name = shell().projectFileName + ".json";
    try {
        makeCurrent(loadJsonProject(name));
        setStatus(loadedStatus(name, currentDemo()));
    } catch (const LoadError& error) {
        report(error.what());
    }
}

// The two saved marks follow the write, so a SaveError skips them and the project still counts as
// changed.
void saveBinaryCommand() {
    const std::string& name = shell().projectFileName;
    try {
        saveBinaryProject(currentDemo(), name);
        noteProjectSaved();
        editorState().history.markSaved(currentDemo());
        setStatus("Saved " + name);
    } catch (const SaveError& error) {
        report(std::string("Save failed: ") + error.what());
    }
}

// Same order as the binary save. projectFiles is passed on unchanged to saveJsonProject.
void saveJsonCommand(bool projectFiles) {
    const std::string name = shell().projectFileName + ".json";
    try {
        saveJsonProject(currentDemo(), name, projectFiles);
        noteProjectSaved();
        editorState().history.markSaved(currentDemo());
        setStatus("Saved " + name);
    } catch (const SaveError& error) {
        report(std::string("Save failed: ") + error.what());
    }
}

void importMusicCommand() {
    // A relative path, so it is looked up from the process's working directory.
    const std::string path = "resources/music.mp3";
    // A missing file would leave the project without its soundtrack; keep the one it has.
    if (!std::filesystem::is_regular_file(path)) {
        report("Import failed: " + path + " not found");
        return;
    }
    try {
        // Changes the current project's music in place, without replacing the project or resetting
        // its history.
        importMusic(path, currentDemo().music);
        // Not undoable (the history keeps no resource bytes), but the new soundtrack is unsaved work.
        markChanged(currentDemo());
        setStatus("Imported " + path);
    } catch (const LoadError& error) {
        report(std::string("Import failed: ") + error.what());
    }
}

// Relies on shell().exePath, which runApplication stores before it loads the first project.
void exportExecutableCommand() {
    try {
        exportExecutable(currentDemo(), shell().exePath, "demo.exe");
    } catch (const SaveError& error) {
        report(std::string("Export failed: ") + error.what());
    }
}

}  // namespace velloran
