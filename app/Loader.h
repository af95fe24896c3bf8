#pragma once
// The loader screen: a built-in picture that fills up while the project loads, and a jingle.

#include <cstdint>

namespace velloran {

// Hides the mouse cursor, shows a black frame and builds the loader picture and sound.
void initLoader();
// One progress frame (objects read of total), then a 20 ms pause. Pending events are dropped.
void drawLoaderFrame(uint64_t read, uint64_t total);
// Plays the jingle; in player mode holds the finished picture for 100 more frames.
void finishLoader(uint64_t objectCount);

}  // namespace velloran
