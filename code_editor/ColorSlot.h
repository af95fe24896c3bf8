#pragma once

#include <cstddef>
#include <cstdint>

namespace velloran {

// What a glyph or a part of the editor is drawn as; an index into a Palette.
enum class ColorSlot : uint8_t {
    PlainText,
    KeywordText,
    NumberText,
    StringText,
    CharLiteralText,
    PunctuationText,
    PreprocessorText,
    IdentifierText,
    KnownIdentifierText,
    PreprocIdentifierText,
    LineCommentText,
    BlockCommentText,
    BackgroundFill,
    CursorFill,
    SelectionFill,
    ErrorMarkerFill,  // behind a line a compile error names
    BreakpointFill,   // reserved for breakpoint markers, which the editor does not draw
    LineNumberText,
    CurrentLineFill,
    CurrentLineFillUnfocused,
    CurrentLineEdge,
};

inline constexpr std::size_t ColorSlotCount = 21;

}  // namespace velloran
