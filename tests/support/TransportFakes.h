#pragma once
// Stand-ins for the tick counter, the music and the window, for driving the transport in tests.

#include <string>
#include <vector>

#include "session/Transport.h"

namespace velloran::test {

struct FakeTicks : TickSource {
    uint32_t now = 0;
    uint32_t ticks() override { return now; }
};

// Records what the transport asked of the music.
struct FakeMusic : MusicControl {
    std::vector<double> positions;
    int pauses = 0, resumes = 0;
    void pause() override { ++pauses; }
    void resume() override { ++resumes; }
    void setPositionSeconds(double s) override { positions.push_back(s); }
};

struct FakeWindow : WindowControl {
    std::vector<std::string> calls;
    void setFullscreenDesktop(bool f) override { calls.push_back(f ? "desktop" : "windowed"); }
    void setResizable(bool r) override { calls.push_back(r ? "resizable" : "fixed"); }
};

}  // namespace velloran::test
