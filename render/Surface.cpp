/*
 * Creates and frees SDL surfaces; the masks put red in the lowest byte of each pixel and alpha in
 * the highest.
 */
#include "render/Surface.h"

#include <SDL.h>

namespace velloran {

void SurfaceDeleter::operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }

SurfacePtr makeRgbaSurface(int width, int height) {
    // SDL zero-fills new surfaces.
    return SurfacePtr(SDL_CreateRGBSurface(0, width, height, 32, 0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0xFF000000u));
}

}  // namespace velloran
