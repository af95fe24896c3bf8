/*
 * Works out colours from packed 32-bit values: the one a glyph is drawn in, and a copy of a
 * palette with its alpha scaled.
 */
#include "code_editor/Palette.h"

#include <algorithm>

namespace velloran {

uint32_t glyphColor(const CodeGlyph& glyph, const Palette& palette) {
    if (glyph.inLineComment) return paletteColor(palette, ColorSlot::LineCommentText);
    if (glyph.inBlockComment) return paletteColor(palette, ColorSlot::BlockCommentText);
    const uint32_t color = paletteColor(palette, glyph.colorSlot);
    if (!glyph.inPreprocessor) return color;
    const uint32_t preprocessor = paletteColor(palette, ColorSlot::PreprocessorText);
    uint32_t blended = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t a = (color >> shift) & 0xFF;
        const uint32_t b = (preprocessor >> shift) & 0xFF;
        // Alpha is averaged like the other bytes, and halves round down: 0xFF and 0x80 give 191.
        blended |= ((a + b) / 2) << shift;
    }
    return blended;
}

Palette withAlphaScaled(const Palette& palette, float alpha) {
    Palette scaled = palette;
    for (uint32_t& color : scaled) {
        const float a = static_cast<float>(color >> 24) * std::clamp(alpha, 0.0f, 1.0f);
        // Adding 0.5 rounds to nearest: alpha 255 at 0.5 becomes 128.
        color = (color & 0x00FFFFFF) | (static_cast<uint32_t>(a + 0.5f) << 24);
    }
    return scaled;
}

}  // namespace velloran
