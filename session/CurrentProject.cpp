/*
 * Keeps the one current project in the session state and swaps it as a whole.
 */
#include "session/CurrentProject.h"

#include <cassert>

#include "platform/ShellState.h"
#include "project/Demo.h"
#include "session/SessionState.h"
#include "session/Transport.h"

namespace velloran {

namespace {
std::unique_ptr<Demo>& current() { return sessionState().demo; }
}  // namespace

Demo& currentDemo() {
    assert(current() && "no current project");
    return *current();
}

bool hasCurrentDemo() { return current() != nullptr; }

std::unique_ptr<Demo> replaceCurrentDemo(std::unique_ptr<Demo> demo) {
    shell().loopEvent = nullptr;
    std::unique_ptr<Demo> previous = std::move(current());
    current() = std::move(demo);
    // The transport is given a pointer into the project, so it moves to the new tempo, or to null,
    // before the caller can release the previous project.
    if (hasTransport()) transport().setTempo(current() ? &current()->tempo : nullptr);
    return previous;
}

}  // namespace velloran
