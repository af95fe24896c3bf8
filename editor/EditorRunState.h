#pragma once
// The editor floor's state for the whole run: the windows' state and the crash-safe backups. The
// composition root owns one and installs it (platform/Installed.h); `editorState()` reaches the
// installed one for the widgets deep in a window's drawing, and `drawEditor` hands it down to
// the windows by reference.

#include "editor/BackupWriter.h"
#include "editor/EditorState.h"

namespace velloran {

struct EditorRunState {
    EditorState state;
    EditorBackups backups;
};

}  // namespace velloran
