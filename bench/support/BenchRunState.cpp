// Every benchmark program is its own composition root: the run state of the floors is made and
// installed before main and never destroyed, as in the program, since the benchmarks' own
// objects with static lifetime may reach it while the process exits.
#include <new>

#include "app/RunState.h"

namespace velloran {

namespace {

union NeverDestroyed {
    NeverDestroyed() : state() {}
    ~NeverDestroyed() {}
    RunState state;
};

NeverDestroyed runState;

}  // namespace

}  // namespace velloran
