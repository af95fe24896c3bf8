/*
 * Connects the backup writer to the project being edited by supplying its clock, its status output
 * and the project as text. A changed Demo address or a save sets a new baseline.
 */
#include "editor/BackupWriter.h"

#include <chrono>

#include "project/Demo.h"
#include "project/ProjectFiles.h"
#include "session/CurrentProject.h"
#include "session/Status.h"

namespace velloran {

EditorBackups::EditorBackups()
    : backups{BackupFolder, [] { return std::chrono::system_clock::now(); },
              [](const std::string& text) { setStatus(text); }} {}

void keepProjectBackedUp(EditorBackups& state) {
    Demo& demo = currentDemo();
    if (&demo != state.baselineOf) {
        state.baselineOf = &demo;
        state.backups.setBaseline(jsonProjectText(demo, false));
    }
    state.backups.tick([&demo] { return jsonProjectText(demo, false); });
}

void noteProjectSaved(EditorBackups& state) {
    Demo& demo = currentDemo();
    // Recording the address as well keeps the next keepProjectBackedUp from taking the baseline
    // again.
    state.baselineOf = &demo;
    state.backups.setBaseline(jsonProjectText(demo, false));
}

}  // namespace velloran
