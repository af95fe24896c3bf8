#pragma once
// PNG files of rendered frames, encoded fast: frames are large and many, so the encoder trades
// file size for speed (a light deflate level, no row filter). Pure: pixels in, file bytes out.

#include <cstdint>
#include <span>
#include <vector>

namespace velloran {

// Fastest deflate level: a 1280 x 720 frame encodes several times faster than at the usual 6.
inline constexpr int FramePngLevel = 1;

// An 8-bit RGB PNG of `width` x `height` pixels from `rows`: width * 3 bytes per row, bottom row
// first as glReadPixels gives them (the file has the top row first).
std::vector<uint8_t> encodeFramePng(std::span<const uint8_t> rows, int width, int height, int level = FramePngLevel);

}  // namespace velloran
