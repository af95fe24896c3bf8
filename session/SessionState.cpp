/*
 * The constructor and destructor are defined here because deleting the owned Demo needs its full
 * type.
 */
#include "session/SessionState.h"

#include "platform/Installed.h"
#include "project/Demo.h"

namespace velloran {

SessionState::SessionState() = default;
SessionState::~SessionState() = default;

SessionState& sessionState() { return installed<SessionState>(); }

}  // namespace velloran
