#pragma once
// Every floor's run state, lower floors first, each made current (platform/Installed.h) for as
// long as this lives. The program's start-up owns one, and so does every test and benchmark.
// Objects on a higher floor may still reach a lower floor's state while they end, hence the order.

#include "audio/AudioState.h"
#include "editor/EditorRunState.h"
#include "platform/Installed.h"
#include "platform/PlatformState.h"
#include "project/ProjectState.h"
#include "session/SessionState.h"

namespace velloran {

struct RunState {
    RunState() = default;
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;

    PlatformState platform;
    Installation<PlatformState> platformInstalled{platform};
    AudioState audio;
    Installation<AudioState> audioInstalled{audio};
    ProjectState project;
    Installation<ProjectState> projectInstalled{project};
    SessionState session;
    Installation<SessionState> sessionInstalled{session};
    EditorRunState editor;
    Installation<EditorRunState> editorInstalled{editor};
};

}  // namespace velloran
