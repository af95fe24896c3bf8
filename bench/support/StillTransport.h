#pragma once
// The clock and the music of a transport for benchmarks that need one but never play: the clock
// stands still and the music does nothing.

#include <cstdint>

#include "session/Transport.h"

namespace velloran {

struct StillTicks : TickSource {
    explicit StillTicks(uint32_t at) : at(at) {}
    uint32_t ticks() override { return at; }
    uint32_t at;
};

struct SilentMusic : MusicControl {
    void pause() override {}
    void resume() override {}
    void setPositionSeconds(double) override {}
};

}  // namespace velloran
