/*
 * Hands out one process-wide state object, built on the first call.
 */
#include "platform/ShellState.h"

namespace velloran {

ShellState& shell() {
    static ShellState state;
    return state;
}

}  // namespace velloran
