#include <gtest/gtest.h>

#include <memory>

#include "platform/Installed.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "session/CurrentProject.h"
#include "session/SessionState.h"
#include "session/Status.h"
#include "session/Transport.h"
#include "tests/support/TransportFakes.h"

using namespace velloran;
using namespace velloran::test;

// A session state made current starts empty, and the one before it comes back whole when it
// ends: the open project, the status line and the transport that follows the project's tempo.
TEST(SessionState, AFreshOneHidesTheCurrentOneUntilItEnds) {
    ShellState shellState;
    FakeTicks ticks;
    FakeMusic music;
    Transport outerTransport(shellState, ticks, music);
    setTransport(&outerTransport);
    replaceCurrentDemo(std::make_unique<Demo>(LoadOptions{.dataOnly = true}));
    Demo* outerDemo = &currentDemo();
    EXPECT_EQ(outerTransport.tempo(), &outerDemo->tempo);
    setStatus("outer", 1000);
    {
        SessionState fresh;
        Installation<SessionState> current(fresh);
        EXPECT_FALSE(hasCurrentDemo());
        EXPECT_FALSE(hasTransport());
        EXPECT_EQ(currentStatus(1000), "");

        Transport innerTransport(shellState, ticks, music);
        setTransport(&innerTransport);
        replaceCurrentDemo(std::make_unique<Demo>(LoadOptions{.dataOnly = true}));
        EXPECT_EQ(innerTransport.tempo(), &currentDemo().tempo);
        EXPECT_EQ(outerTransport.tempo(), &outerDemo->tempo) << "the outer transport followed the inner project";
        setStatus("inner", 1000);
    }
    EXPECT_EQ(&currentDemo(), outerDemo);
    EXPECT_EQ(&transport(), &outerTransport);
    EXPECT_EQ(currentStatus(1000), "outer");
}
