#pragma once

#include "code_editor/CodeLine.h"
#include "code_editor/ColorSlot.h"

#include <array>
#include <cstdint>

namespace velloran {

// One colour per ColorSlot, packed as the UI library packs them: AABBGGRR (red in the low byte).
using Palette = std::array<uint32_t, ColorSlotCount>;

inline constexpr Palette DarkPalette = {
    0xFF7F7F7F, 0xFFD69C56, 0xFF00FF00, 0xFF7070E0, 0xFF70A0E0, 0xFFFFFFFF, 0xFF408080,
    0xFFAAAAAA, 0xFF9BC64D, 0xFFC040A0, 0xFF206020, 0xFF406020, 0xFF101010, 0xFFE0E0E0,
    0x80A06020, 0x800020FF, 0x40F08000, 0xFF707000, 0x40000000, 0x40808080, 0x40A0A0A0,
};

inline constexpr Palette LightPalette = {
    0xFF7F7F7F, 0xFFFF0C06, 0xFF008000, 0xFF2020A0, 0xFF304070, 0xFF000000, 0xFF406060,
    0xFF404040, 0xFF606010, 0xFFC040A0, 0xFF205020, 0xFF405020, 0xFFFFFFFF, 0xFF000000,
    0x80600000, 0xA00010FF, 0x80F08000, 0xFF505000, 0x40000000, 0x40808080, 0x40000000,
};

inline constexpr Palette RetroBluePalette = {
    0xFF00FFFF, 0xFFFFFF00, 0xFF00FF00, 0xFF808000, 0xFF808000, 0xFFFFFFFF, 0xFF008000,
    0xFF00FFFF, 0xFFFFFFFF, 0xFFFF00FF, 0xFF808080, 0xFF404040, 0xFF800000, 0xFF0080FF,
    0x80FFFF00, 0xA00000FF, 0x80FF8000, 0xFF808000, 0x40000000, 0x40808080, 0x40000000,
};

inline uint32_t paletteColor(const Palette& palette, ColorSlot slot) { return palette[static_cast<std::size_t>(slot)]; }

// The colour a glyph is drawn in: comment flags win over the token colour, and text on a
// preprocessor line is blended half-way towards PreprocessorText, byte by byte.
uint32_t glyphColor(const CodeGlyph& glyph, const Palette& palette);

// Each colour with its alpha multiplied by `alpha` (the UI's global alpha).
Palette withAlphaScaled(const Palette& palette, float alpha);

}  // namespace velloran
