#pragma once
// The soundtrack: one music file held in memory, played as the mixer's music stream.

#include <cstdint>
#include <span>
#include <string>

namespace velloran {

class ByteBuffer;

// Plays `musicFile` (the encoded bytes of any format the mixer's music loader reads) from
// its start, replacing the soundtrack that was playing, and makes sure the analyser listens
// to the mix. Plays once in player mode, loops in editor mode. Empty bytes change nothing.
// Bytes that do not decode stop the old soundtrack and print one line; nothing plays then.
// The bytes are copied, so the caller may release or replace its buffer at once.
// Returns true when a soundtrack now plays from these bytes.
bool startMusic(std::span<const uint8_t> musicFile);

// Reads the file at `path` into `music` (a missing file prints the not-found notice and leaves
// `music` empty, while a soundtrack already playing keeps playing), starts it like startMusic
// and restarts the beat clock's tick base either way. Throws LoadError for an unreadable file.
void importMusic(const std::string& path, ByteBuffer& music);

// Stops and releases the soundtrack (shutdown and tests).
void stopMusic();

}  // namespace velloran
