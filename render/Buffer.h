#pragma once
// Client-memory pixels of an effect's last capture: RGBA bytes of the render area, bottom row
// first as the GL reads them.

#include <cstdint>
#include <vector>

namespace velloran {

class Buffer {
public:
    // A zero-filled buffer of width x height RGBA pixels.
    Buffer(int width, int height)
        : pixels(static_cast<std::size_t>(width > 0 ? width : 0) * static_cast<std::size_t>(height > 0 ? height : 0) *
                 4),
          size(static_cast<int32_t>(pixels.size())),
          width(width),
          height(height) {}
    virtual ~Buffer() = default;

    std::vector<uint8_t> pixels;
    int32_t size;  // bytes: width * height * 4
    int32_t width;
    int32_t height;
};

}  // namespace velloran
