#pragma once
// The editor's crash-safe backups of the current project into ".velloran-backup/" of the working
// directory (see project/ProjectBackups.h for when and what is written).

namespace velloran {

// Called once per editor frame on the main thread. Costs a clock read until two minutes have
// passed; a project just loaded is read once so that an untouched project is never backed up.
void keepProjectBackedUp();

// The current project was just saved: until it changes again, a backup of it is pointless.
void noteProjectSaved();

}  // namespace velloran
