#include "audio/AudioState.h"

namespace velloran {

namespace {

// Holds the state without ever destroying it: SDL's audio and timer threads may still call
// in while the process exits (a fatal error exits without closing the devices).
union NeverDestroyed {
    NeverDestroyed() : state() {}
    ~NeverDestroyed() {}
    AudioState state;
};

}  // namespace

AudioState& audio() {
    static NeverDestroyed holder;
    return holder.state;
}

}  // namespace velloran
