/*
 * Builds the shared audio state on the first call to audio() and returns that same object
 * afterwards.
 */
#include "audio/AudioState.h"

namespace velloran {

AudioState& audio() {
    static AudioState state;
    return state;
}

}  // namespace velloran
