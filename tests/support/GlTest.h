#pragma once
// Test binaries labelled "gl" link GlTestMain, which opens one hidden SDL window with an
// OpenGL 3 core context (the same attributes as the program) before running the tests.

#include <cstdint>
#include <vector>

struct SDL_Window;

namespace velloran::test {

SDL_Window* glTestWindow();
void* glTestContext();

// Reads back the RGBA pixel at (x, y) of the current read framebuffer (origin bottom-left).
struct Rgba {
    uint8_t r, g, b, a;
};
Rgba readPixel(int x, int y);

// True when each channel of `actual` is within `tolerance` of the expected colour.
bool colourNear(Rgba actual, Rgba expected, int tolerance = 3);

}  // namespace velloran::test
