#pragma once

#include "code_editor/ColorSlot.h"

#include <vector>

namespace velloran {

// One byte of the document with its colour. A multi-byte UTF-8 character spans several glyphs.
struct CodeGlyph {
    char ch = 0;
    ColorSlot colorSlot = ColorSlot::PlainText;
    bool inLineComment = false;
    bool inBlockComment = false;
    bool inPreprocessor = false;
};

// What the comment scan carries from the end of one line to the start of the next.
struct CommentScanState {
    bool inString = false;
    bool inBlockComment = false;
    bool firstCharacter = true;  // only whitespace and preprocessor characters so far
    bool inPreprocessor = false;
    bool inLineComment = false;

    friend bool operator==(const CommentScanState&, const CommentScanState&) = default;
};

// A line of the document; line breaks are not stored. `scanned` and `scanExit` let the comment
// scan resume after an edit instead of walking the whole document again.
struct CodeLine {
    std::vector<CodeGlyph> glyphs;
    CommentScanState scanExit;
    bool scanned = false;
};

// Number of bytes of the UTF-8 character that starts with `lead` (1 for stray continuation bytes).
inline int utf8CharLength(char lead) {
    const auto c = static_cast<unsigned char>(lead);
    if ((c & 0xFE) == 0xFC) return 6;
    if ((c & 0xFC) == 0xF8) return 5;
    if ((c & 0xF8) == 0xF0) return 4;
    if ((c & 0xF0) == 0xE0) return 3;
    if ((c & 0xE0) == 0xC0) return 2;
    return 1;
}

inline bool isUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace velloran
