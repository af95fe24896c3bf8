/*
 * Each frame the project's sync settings go to the server and the client before either one
 * updates, so a changed setting counts in the same frame.
 */
#include "session/RocketSync.h"

#include "platform/ShellState.h"
#include "project/Demo.h"
#include "session/SessionState.h"

namespace velloran {

void RocketSync::update(Demo& demo, Transport& transport, LiveControl* live) {
    const RocketSettings& settings = demo.live.rocket;
    // In player mode the server gets no settings at all, which also stops one that was already
    // serving.
    server_.configure(shell().playerMode ? std::nullopt : settings.serve);
    client_.configure(settings.connect);
    server_.update(demo, transport, settings.rowsPerBeat);
    client_.update(demo, transport, live, settings);
}

void RocketSync::sendChanges(Demo& demo, Transport& transport) {
    server_.sendChanges(demo, transport, demo.live.rocket.rowsPerBeat);
}

RocketSync* rocketSync() { return sessionState().rocketSync; }
void setRocketSync(RocketSync* sync) { sessionState().rocketSync = sync; }

}  // namespace velloran
