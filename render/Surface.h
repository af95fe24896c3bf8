#pragma once
// Owned SDL surfaces and the one pixel layout of every canvas in the renderer: 32-bit RGBA with
// the bytes R, G, B, A in memory, top row first.

#include <memory>

struct SDL_Surface;

namespace velloran {

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const;
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// A zero-filled (transparent black) RGBA surface; null when SDL cannot create it.
SurfacePtr makeRgbaSurface(int width, int height);

}  // namespace velloran
