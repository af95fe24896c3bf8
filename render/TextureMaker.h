#pragma once
// The one texture maker of the renderer: RGBA (or single) bytes, nearest filtering, no mipmaps.

#include <cstdint>

namespace velloran {

// Generates a texture, binds it to GL_TEXTURE_2D on the active unit (it stays bound), sets both
// wrap modes to `wrap` and uploads level 0 as RGBA unsigned bytes. `pixels` may be null for an
// uninitialised texture. Every caller passes GL_CLAMP_TO_EDGE.
uint32_t makeTexture(int width, int height, const void* pixels, int wrap);

// makeTexture with clamp-to-edge wrapping.
uint32_t makeClampedTexture(int width, int height, const void* pixels);

// makeClampedTexture from 3-byte RGB texels, each row padded to a multiple of 4 bytes (as SDL
// lays out 24-bit surfaces); the texture is RGBA with alpha 1 all over.
uint32_t makeClampedRgbTexture(int width, int height, const void* pixels);

// A one-byte-per-texel (GL_R8) texture, nearest and clamped, its texels not yet set; bound to
// GL_TEXTURE_2D on the active unit like makeTexture's.
uint32_t makeByteTexture(int width, int height);

}  // namespace velloran
