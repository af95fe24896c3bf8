#pragma once
// The project floor's state for one run: who hears about edits (the editor's listeners and its
// history) and who is shown the progress of a load (the loader screen). The composition root
// owns one and installs it (platform/Installed.h); setProjectEditListener and the other setters
// of ProjectEdits.h and Demo.h change the installed one.

#include <cstdint>
#include <functional>

#include "project/ProjectEdits.h"

namespace velloran {

struct ProjectState {
    ProjectEditListener editListener;                      // setProjectEditListener
    ProjectEditListener restoreListener;                   // setProjectRestoreListener
    ProjectEditRecorder* recorder = nullptr;               // setProjectEditRecorder; not owned
    std::function<void(uint64_t, uint64_t)> loadProgress;  // setLoadProgressHandler
};

}  // namespace velloran
