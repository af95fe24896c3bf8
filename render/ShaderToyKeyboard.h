#pragma once
// The keyboard as ShaderToy shaders read it: a 256 x 3 texture of one byte per texel, indexed by
// the browser's key code (65 'A', 37 left arrow, 32 space, ...). Row 0 holds 255 while the key is
// down, row 1 holds 255 in the frame the key went down, row 2 flips between 0 and 255 at every
// press. No GL and no SDL here: the frame loop reports keys by their browser code.

#include <array>
#include <cstdint>

namespace velloran {

class ShaderToyKeyboard {
public:
    static constexpr int Width = 256;
    static constexpr int Height = 3;

    // A key went down; the repeats a held key produces change nothing.
    void press(int keyCode);
    void release(int keyCode);
    // After a frame was drawn: "pressed this frame" ends.
    void endFrame();
    // Row 0 first, as uploaded.
    const std::array<uint8_t, Width * Height>& texels() const { return texels_; }

private:
    std::array<uint8_t, Width * Height> texels_{};
};

// The browser key code of an SDL key code, or -1 for a key that has none.
int shaderToyKeyCode(int32_t sdlKeycode);

}  // namespace velloran
