// Every benchmark program is its own composition root: the run state of the floors is made and
// installed before main and never destroyed, as in the program, since the benchmarks' own
// objects with static lifetime may reach it while the process exits.
#include <new>

#include "audio/AudioState.h"
#include "platform/Installed.h"
#include "platform/PlatformState.h"
#include "project/ProjectState.h"
#include "session/SessionState.h"

namespace velloran {

namespace {

struct BenchRunState {
    PlatformState platform;
    Installation<PlatformState> platformInstalled{platform};
    AudioState audio;
    Installation<AudioState> audioInstalled{audio};
    ProjectState project;
    Installation<ProjectState> projectInstalled{project};
    SessionState session;
    Installation<SessionState> sessionInstalled{session};
};

union NeverDestroyed {
    NeverDestroyed() : state() {}
    ~NeverDestroyed() {}
    BenchRunState state;
};

NeverDestroyed runState;

}  // namespace

}  // namespace velloran
