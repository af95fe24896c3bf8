#pragma once
// The loader screen shown while the project loads.

namespace velloran {

// Hides the mouse cursor, shows a black frame and builds the loader picture and sound.
void initLoader();
// Draws one progress frame (called by the project loaders per object).
void drawLoaderFrame();
// Starts the loader sound; in player mode holds the loader picture for a while.
void finishLoader();

}  // namespace velloran
