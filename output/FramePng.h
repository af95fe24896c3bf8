#pragma once
// PNG files of rendered frames, encoded fast: frames are large and many, so the default level
// uses an own deflate encoder that looks for only the cheapest repeats (runs of a byte or of a
// pixel) over Sub/Up filtered rows and codes them with per-block Huffman codes, several times
// faster than zlib's fastest level and smaller. Pure: pixels in, file bytes out.

#include <cstdint>
#include <span>
#include <vector>

namespace velloran {

// The fast default: the own encoder. Any other level (0 stored ... 9 strongest) goes through
// zlib at that level, for when size matters more than time.
inline constexpr int FramePngLevel = 1;

// An 8-bit RGB PNG of `width` x `height` pixels from `rows`: width * `channels` bytes per row
// (3: RGB; 4: RGBA, the alpha left out of the file), bottom row first as glReadPixels gives them
// (the file has the top row first).
std::vector<uint8_t> encodeFramePng(std::span<const uint8_t> rows, int width, int height, int level = FramePngLevel,
                                    int channels = 3);

// As encodeFramePng, into `buffer`, which is made large enough: a buffer kept from frame to frame
// is neither allocated nor paged in again. Returns the file's bytes, at the start of `buffer`.
std::span<const uint8_t> encodeFramePngInto(std::vector<uint8_t>& buffer, std::span<const uint8_t> rows, int width,
                                            int height, int level = FramePngLevel, int channels = 3);

// The zlib stream the fast level stores for `data` (the filtered rows of a frame).
std::vector<uint8_t> deflateFrameData(std::span<const uint8_t> data);

}  // namespace velloran
