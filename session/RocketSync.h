#pragma once
// The sync tracker ("Rocket") in both roles, following the project's settings
// (project/LiveSettings.h, RocketSettings): the server for demos that use Velloran as their
// editor (session/RocketServer.h) and the client for an editor that drives Velloran as its
// demo (session/RocketClient.h). A player never serves: it only connects, to the address its
// project names.

#include <memory>

#include "session/RocketClient.h"
#include "session/RocketServer.h"

namespace velloran {

class Demo;
class LiveControl;
class Transport;

class RocketSync {
public:
    // Once per frame, main thread, after live control's update.
    void update(Demo& demo, Transport& transport, LiveControl* live);
    // Once per frame after the editor drew: its edits and seeks go to a served demo at once.
    void sendChanges(Demo& demo, Transport& transport);

    RocketServer& server() { return server_; }
    RocketClient& client() { return client_; }

private:
    RocketServer server_;
    RocketClient client_;
};

// The program's sync tracker, set up at start-up; the editor's window reaches it through here.
RocketSync* rocketSync();
void setRocketSync(RocketSync* sync);

}  // namespace velloran
