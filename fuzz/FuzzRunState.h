#pragma once
// A fuzz target is its own composition root: the run state of the floors it is built from is
// made and installed once, before the first input, and lives until the fuzzer exits.

#include "platform/Installed.h"
#include "platform/PlatformState.h"

namespace velloran::fuzz {

template <class State>
struct InstalledForTheRun {
    State state;
    Installation<State> installation{state};
};

inline InstalledForTheRun<PlatformState> platformRun;

}  // namespace velloran::fuzz
