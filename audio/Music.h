#pragma once
// The soundtrack: one music file held in memory, played as the mixer's music stream.

#include <cstdint>
#include <span>

namespace velloran {

// Plays `musicFile` (the encoded bytes of any format the mixer's music loader reads) from
// its start, replacing the soundtrack that was playing, and makes sure the analyser listens
// to the mix. Plays once in player mode, loops in editor mode. Empty bytes change nothing.
// Bytes that do not decode stop the old soundtrack and print one line; nothing plays then.
// The bytes are copied, so the caller may release or replace its buffer at once.
// Returns true when a soundtrack now plays from these bytes.
bool startMusic(std::span<const uint8_t> musicFile);

// Stops and releases the soundtrack (shutdown and tests).
void stopMusic();

}  // namespace velloran
