#include "editor/BackupWriter.h"

#include <chrono>

#include "project/Demo.h"
#include "project/ProjectBackups.h"
#include "project/ProjectFiles.h"
#include "session/CurrentProject.h"
#include "session/Status.h"

namespace velloran {

namespace {

struct EditorBackups {
    ProjectBackups backups{BackupFolder, [] { return std::chrono::system_clock::now(); },
                           [](const std::string& text) { setStatus(text); }};
    // The project the baseline was taken from; a load replaces the Demo, so a new address is a
    // new project (the new one is built while the old one still exists).
    const Demo* baselineOf = nullptr;
};

EditorBackups& editorBackups() {
    static EditorBackups state;
    return state;
}

}  // namespace

void keepProjectBackedUp() {
    EditorBackups& state = editorBackups();
    Demo& demo = currentDemo();
    if (&demo != state.baselineOf) {
        state.baselineOf = &demo;
        state.backups.setBaseline(jsonProjectText(demo, false));
    }
    state.backups.tick([&demo] { return jsonProjectText(demo, false); });
}

void noteProjectSaved() {
    EditorBackups& state = editorBackups();
    Demo& demo = currentDemo();
    state.baselineOf = &demo;
    state.backups.setBaseline(jsonProjectText(demo, false));
}

}  // namespace velloran
