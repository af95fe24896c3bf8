#pragma once

#include <compare>
#include <cstdint>

namespace velloran {

// A place in the document: 0-based line and 0-based visual column. Columns count characters,
// except that a tab advances to the next multiple of the editor's tab size.
struct TextPosition {
    int32_t line = 0;
    int32_t column = 0;

    friend auto operator<=>(const TextPosition&, const TextPosition&) = default;
};

// The cursor and the selection around it; the selection is empty when start equals end, and
// start never lies after end.
struct CursorState {
    TextPosition selectionStart;
    TextPosition selectionEnd;
    TextPosition cursor;

    friend bool operator==(const CursorState&, const CursorState&) = default;
};

}  // namespace velloran
