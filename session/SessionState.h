#pragma once
// The session floor's run state: the open project, the status line, the notices the File
// commands give the editor, and the services the program's start-up builds for the frame loop
// (the transport, live control, the sync tracker). The composition root owns one and makes it
// current (platform/Installed.h); the floor's free functions (currentDemo, setStatus,
// transport, liveControl, rocketSync) reach the current one.

#include <cstdint>
#include <memory>
#include <string>

#include "session/ProjectCommands.h"

namespace velloran {

class Demo;
class LiveControl;
class RocketSync;
class Transport;

// The transient text the editor shows under its menu bar, and the tick count it was set at.
struct StatusLine {
    std::string text;
    uint32_t setAt = 0;
};

struct SessionState {
    SessionState();
    ~SessionState();  // releases the open project, if one is still there
    SessionState(const SessionState&) = delete;
    SessionState& operator=(const SessionState&) = delete;

    std::unique_ptr<Demo> demo;  // the open project: currentDemo()
    StatusLine status;
    ProjectCommandHooks commandHooks;  // set by the editor when it first draws

    // Built and owned by the composition root, which sets these while they live.
    Transport* transport = nullptr;
    LiveControl* liveControl = nullptr;
    RocketSync* rocketSync = nullptr;
};

// The current session state.
SessionState& sessionState();

}  // namespace velloran
