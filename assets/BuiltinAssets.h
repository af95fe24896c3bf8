#pragma once
// Assets compiled into the executable (generated from the files in assets/ at build time).

#include <cstddef>
#include <string_view>

namespace velloran {

struct BuiltinAsset {
    const unsigned char* data;
    std::size_t size;
    std::string_view text() const { return {reinterpret_cast<const char*>(data), size}; }
};

extern const BuiltinAsset LoaderFragmentSource;  // GLSL of the loader picture
extern const BuiltinAsset LoaderImage;           // PNG, 1600 x 1600, 1-bit palette
extern const BuiltinAsset LoaderSound;           // MPEG-1 Layer III jingle
extern const BuiltinAsset AppIconImage;          // PNG, 32 x 16 RGBA

}  // namespace velloran
