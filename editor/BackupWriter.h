#pragma once
// The editor's crash-safe backups of the current project into ".velloran-backup/" of the working
// directory (see project/ProjectBackups.h for when and what is written).

#include "project/ProjectBackups.h"

namespace velloran {

class Demo;

// The backup writer and the project its baseline was taken from.
struct EditorBackups {
    EditorBackups();
    ProjectBackups backups;
    // A load replaces the Demo, so a new address is a new project (the new one is built while
    // the old one still exists).
    const Demo* baselineOf = nullptr;
};

// Called once per editor frame on the main thread. Costs a clock read until two minutes have
// passed; a project just loaded is read once so that an untouched project is never backed up.
void keepProjectBackedUp(EditorBackups& backups);

// The current project was just saved: until it changes again, a backup of it is pointless.
void noteProjectSaved(EditorBackups& backups);

}  // namespace velloran
