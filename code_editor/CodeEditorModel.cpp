/*
 * Holds the edited document as lines of one-byte glyphs and carries out typing, deletion, cursor
 * moves, selection, clipboard, undo and incremental coloring on it. Callers speak in line and
 * column with tabs expanded; charIndex() and charColumn() translate between columns and byte
 * indices. Typing, deleting and pasting go through insertText() and deleteRange(), which also mark
 * lines for a new comment scan, and end in commitEdit(), which stores the undo record and widens
 * the color range. colorizeStep() later works that off in bounded portions, comment scan first, so
 * it has to be called repeatedly. Word selection compares glyph colors and thus depends on how far
 * coloring has got.
 */
#include "code_editor/CodeEditorModel.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

namespace velloran {

namespace {

// Narrower than isSpace(): only these two are copied as indentation when Enter splits a line.
bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
// ASCII only. The bytes of a multi-byte character do not count, so nextWord() passes over them.
bool isAlphanumeric(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// UTF-8 bytes of a typed character; empty for a surrogate half, which is no character on its own.
std::string encodeUtf8(char32_t c) {
    std::string bytes;
    // Surrogate values would otherwise take the three-byte branch below and produce invalid UTF-8.
    if (c >= 0xD800 && c <= 0xDFFF) return bytes;
    if (c < 0x80) {
        bytes += static_cast<char>(c);
    } else if (c < 0x800) {
        // Top five bits, then the low six. U+00E9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
        bytes += static_cast<char>(0xC0 | (c >> 6));
        bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Split as 4 + 6 + 6 bits. U+20AC gives E2 82 AC.
        bytes += static_cast<char>(0xE0 | (c >> 12));
        bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c <= 0x10FFFF) {
        // Split as 3 + 6 + 6 + 6 bits. U+1F600 gives F0 9F 98 80.
        bytes += static_cast<char>(0xF0 | (c >> 18));
        bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (c & 0x3F));
    }
    // Still empty for values above 0x10FFFF, which matched no branch; enterCharacter() drops such
    // input.
    return bytes;
}

// Index of the first byte of the character that ends just before `index`.
int previousCharStart(const std::vector<CodeGlyph>& glyphs, int index) {
    // Steps back over continuation bytes until a lead byte is reached. For index 0 this starts at
    // -1, the loop does not run, and the final clamp returns 0.
    int start = index - 1;
    while (start > 0 && isUtf8Continuation(glyphs[start].ch)) --start;
    return std::max(start, 0);
}

// Byte length of the character at index, which must be less than the glyph count. The clamp stops
// a sequence cut off at the line's end from reaching past the glyphs.
int charLengthAt(const std::vector<CodeGlyph>& glyphs, int index) {
    return std::min(utf8CharLength(glyphs[index].ch), static_cast<int>(glyphs.size()) - index);
}

}  // namespace

CodeEditorModel::CodeEditorModel() {
    // Default clipboard, a string in memory. Both lambdas share ownership, so it lives until
    // setClipboard() has replaced them.
    auto memory = std::make_shared<std::string>();
    clipboardGet_ = [memory] { return *memory; };
    clipboardSet_ = [memory](const std::string& text) { *memory = text; };
    // The document has at least one line from here on, even when empty; the cursor code uses
    // lineCount() - 1 as a valid index.
    lines_.emplace_back();
    unscannedLines_ = 1;
    // Comes after the first line exists, because the color range and the unscanned count are taken
    // from lineCount().
    setLanguage(SyntaxLanguage::HlslLanguage());
}

// Replaces the whole document. Carriage returns are dropped, so CRLF input becomes plain line
// breaks, and a trailing '\n' leaves an empty last line: "a\n" becomes two lines. The call cannot
// be undone.
void CodeEditorModel::setText(std::string_view text, bool scrollToTop) {
    lines_.clear();
    lines_.emplace_back();
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') lines_.emplace_back();
        else lines_.back().glyphs.push_back(CodeGlyph{c});
    }
    // Invariant: unscannedLines_ equals the number of lines whose scanned flag is false.
    // scanComments() relies on it to decide when it may stop early.
    unscannedLines_ = lineCount();
    scanFrom_ = 0;
    textChanged_ = true;
    // Only ever raised here, so passing false does not cancel a request that is still pending.
    if (scrollToTop) scrollToTop_ = true;
    // The old records name positions in the text that was just thrown away; replaying them would
    // edit the wrong places.
    undoList_.clear();
    undoIndex_ = 0;
    colorRangeMin_ = 0;
    colorRangeMax_ = lineCount();
    checkComments_ = true;
    // The old cursor and selection may lie beyond the new text.
    state_.cursor = sanitize(state_.cursor);
    // Clamping preserves order, so the start still does not come after the end.
    state_.selectionStart = sanitize(state_.selectionStart);
    state_.selectionEnd = sanitize(state_.selectionEnd);
    interactiveStart_ = sanitize(interactiveStart_);
    interactiveEnd_ = sanitize(interactiveEnd_);
}

std::string CodeEditorModel::getText() const {
    // Counts one byte per line for the separators, one more than needed because the last line gets
    // none. Lines "ab", "" and "c" reserve 6 bytes and use 5.
    std::size_t size = lines_.size();
    for (const CodeLine& line : lines_) size += line.glyphs.size();
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) text += '\n';
        for (const CodeGlyph& glyph : lines_[i].glyphs) text += glyph.ch;
    }
    return text;
}

// Lines come without their break, and an empty document yields one empty string.
std::vector<std::string> CodeEditorModel::getTextLines() const {
    std::vector<std::string> result;
    result.reserve(lines_.size());
    for (const CodeLine& line : lines_) {
        std::string text;
        text.reserve(line.glyphs.size());
        for (const CodeGlyph& glyph : line.glyphs) text += glyph.ch;
        result.push_back(std::move(text));
    }
    return result;
}

// Text from start up to but not including end, with lines joined by '\n'. Both ends are clamped
// into the document, and a reversed or empty range gives an empty string. With lines "ab" and
// "cd", (0,1) to (1,1) gives "b\nc".
std::string CodeEditorModel::getText(TextPosition start, TextPosition end) const {
    start = sanitize(start);
    end = sanitize(end);
    std::string text;
    if (!(start < end)) return text;
    const int startIndex = charIndex(start);
    const int endIndex = charIndex(end);
    for (int line = start.line; line <= end.line; ++line) {
        const auto& glyphs = lines_[line].glyphs;
        // Only the first line begins part way in and only the last stops early; lines between are
        // taken whole.
        const int from = line == start.line ? startIndex : 0;
        const int to = line == end.line ? endIndex : static_cast<int>(glyphs.size());
        for (int i = from; i < to; ++i) text += glyphs[i].ch;
        if (line < end.line) text += '\n';
    }
    return text;
}

// Byte index of the first character at or after the column, found by walking the line from its
// start. With tabSize 4 and the text "\tx", column 2 lies inside the tab: the walk jumps to column
// 4 and returns index 1, just after the tab.
int CodeEditorModel::charIndex(TextPosition position) const {
    if (position.line < 0 || position.line >= lineCount()) return 0;
    const auto& glyphs = lines_[position.line].glyphs;
    const int count = static_cast<int>(glyphs.size());
    // A tabSize of zero or less would divide by zero or move the column backwards.
    const int tab = std::max(1, tabSize);
    int column = 0;
    int index = 0;
    while (index < count && column < position.column) {
        column = glyphs[index].ch == '\t' ? (column / tab) * tab + tab : column + 1;
        index += utf8CharLength(glyphs[index].ch);
    }
    // An incomplete UTF-8 sequence at the end of the line can carry index past the last glyph.
    return std::min(index, count);
}

// Counterpart of charIndex(): the column at which the glyph at index starts. Each character counts
// as one column and a tab runs to the next multiple of tabSize. In "a\tb" with tabSize 4, index 2
// gives 4: 'a' leads to 1, the tab to (1 / 4) * 4 + 4. An index beyond the line gives its end
// column.
int CodeEditorModel::charColumn(int line, int index) const {
    if (line < 0 || line >= lineCount()) return 0;
    const auto& glyphs = lines_[line].glyphs;
    const int end = std::min(index, static_cast<int>(glyphs.size()));
    const int tab = std::max(1, tabSize);
    int column = 0;
    for (int i = 0; i < end; i += utf8CharLength(glyphs[i].ch))
        column = glyphs[i].ch == '\t' ? (column / tab) * tab + tab : column + 1;
    return column;
}

int CodeEditorModel::lineMaxColumn(int line) const {
    if (line < 0 || line >= lineCount()) return 0;
    return charColumn(line, static_cast<int>(lines_[line].glyphs.size()));
}

TextPosition CodeEditorModel::sanitize(TextPosition position) const {
    if (lines_.empty()) return {};
    if (position.line >= lineCount()) {
        const int last = lineCount() - 1;
        return {last, lineMaxColumn(last)};
    }
    position.line = std::max(position.line, 0);
    position.column = std::clamp(position.column, 0, lineMaxColumn(position.line));
    return position;
}

// A sanitised position moved onto a character boundary (a column inside a tab's span becomes
// the column after the tab), so that recorded edit positions name exact glyphs.
TextPosition CodeEditorModel::snapped(TextPosition position) const {
    position = sanitize(position);
    // With tabSize 4 and "\tx", column 2 maps to index 1 and back to column 4.
    return {position.line, charColumn(position.line, charIndex(position))};
}

// Keeps the position as given; code that turns it into a glyph index first goes through sanitize()
// or snapped(). The selection is left alone, and an unchanged position does not scroll the view.
void CodeEditorModel::setCursorPosition(TextPosition position) {
    if (state_.cursor == position) return;
    state_.cursor = position;
    cursorPositionChanged_ = true;
    ensureCursorVisible();
}

// Accepts the ends in either order and stores them sorted, then widened to whole words or lines
// according to mode. The interactive ends are not touched, so a drag keeps its exact anchor and
// can be widened afresh on each move.
void CodeEditorModel::setSelection(TextPosition start, TextPosition end, SelectionMode mode) {
    const TextPosition oldStart = state_.selectionStart;
    const TextPosition oldEnd = state_.selectionEnd;
    start = sanitize(start);
    end = sanitize(end);
    if (end < start) std::swap(start, end);
    if (mode == SelectionMode::ByWord) {
        start = wordStart(start);
        // An end already on a boundary stays, so the next word is not pulled in. With "foo" in one
        // color, a click at column 1 of "foo bar" selects columns 0 to 4: wordEnd() includes the
        // blank after the word.
        if (!isOnWordBoundary(end)) end = wordEnd(wordStart(end));
    } else if (mode == SelectionMode::ByLine) {
        // Covers full lines but not the line break after the last one.
        start.column = 0;
        end.column = lineMaxColumn(end.line);
    }
    state_.selectionStart = start;
    state_.selectionEnd = end;
    // The flag reports selection changes too, not just cursor moves.
    if (oldStart != start || oldEnd != end) cursorPositionChanged_ = true;
}

// Line lineCount() does not exist; sanitize() turns it into the end of the last line. The cursor
// stays where it is.
void CodeEditorModel::selectAll() { setSelection({0, 0}, {lineCount(), 0}, SelectionMode::ByCharacter); }

std::string CodeEditorModel::getSelectedText() const { return getText(state_.selectionStart, state_.selectionEnd); }

// A word here is a run of non-space characters sharing one color slot, so the result can change
// once a line has been colored. From blanks the search first goes back to the word before them: in
// "ab  cd", with "ab" in one color, column 3 leads to column 0.
TextPosition CodeEditorModel::wordStart(TextPosition from) const {
    const TextPosition position = sanitize(from);
    const auto& glyphs = lines_[position.line].glyphs;
    if (glyphs.empty()) return {position.line, 0};
    // At the line's end there is no glyph to look at, so the last one is used. It may be a
    // continuation byte, hence the step back to its lead byte.
    int index = std::min(charIndex(position), static_cast<int>(glyphs.size()) - 1);
    while (index > 0 && isUtf8Continuation(glyphs[index].ch)) --index;
    while (index > 0 && isSpace(glyphs[index].ch)) index = previousCharStart(glyphs, index);
    const ColorSlot slot = glyphs[index].colorSlot;
    while (index > 0) {
        const int previous = previousCharStart(glyphs, index);
        // Looks at the previous character before moving onto it, so index stays on the first one
        // that still belongs to the word.
        if (isSpace(glyphs[previous].ch) || glyphs[previous].colorSlot != slot) break;
        index = previous;
    }
    return {position.line, charColumn(position.line, index)};
}

// Column just after the word at the position, trailing blanks included: in "foo  bar", with "foo"
// in one color, column 0 gives 5. When the position is on a blank, the result is the end of that
// run of blanks.
TextPosition CodeEditorModel::wordEnd(TextPosition from) const {
    const TextPosition position = sanitize(from);
    const auto& glyphs = lines_[position.line].glyphs;
    const int count = static_cast<int>(glyphs.size());
    int index = charIndex(position);
    if (index >= count) return {position.line, lineMaxColumn(position.line)};
    const bool startsOnSpace = isSpace(glyphs[index].ch);
    const ColorSlot slot = glyphs[index].colorSlot;
    index += charLengthAt(glyphs, index);
    while (index < count) {
        const bool space = isSpace(glyphs[index].ch);
        if (space != startsOnSpace) {
            // The blanks after a word belong to it.
            if (!startsOnSpace)
                while (index < count && isSpace(glyphs[index].ch)) ++index;
            break;
        }
        // Color separates words only between non-space characters; a run of blanks counts as one
        // piece whatever its colors.
        if (!space && glyphs[index].colorSlot != slot) break;
        index += charLengthAt(glyphs, index);
    }
    return {position.line, charColumn(position.line, index)};
}

// Start of the next run of ASCII letters and digits, going on to later lines if needed. In
// "foo(bar)" column 1 first leaves "foo" at index 3, then skips the parenthesis and gives column
// 4. Color plays no part here, unlike in wordStart() and wordEnd().
TextPosition CodeEditorModel::nextWord(TextPosition from) const {
    const TextPosition position = sanitize(from);
    int line = position.line;
    int index = charIndex(position);
    const auto& first = lines_[line].glyphs;
    const int firstCount = static_cast<int>(first.size());
    // Leave the word the position is inside of; a position at a word's first glyph stays.
    if (index > 0 && index <= firstCount && isAlphanumeric(first[index - 1].ch))
        while (index < firstCount && isAlphanumeric(first[index].ch)) ++index;
    for (;;) {
        const auto& glyphs = lines_[line].glyphs;
        const int count = static_cast<int>(glyphs.size());
        while (index < count && !isAlphanumeric(glyphs[index].ch)) ++index;
        if (index < count) return {line, charColumn(line, index)};
        // With no further word the result is the end of the document, which also ends the loop.
        if (line + 1 >= lineCount()) return {line, lineMaxColumn(line)};
        ++line;
        index = 0;
    }
}

// Both ends of a line count as boundaries. Elsewhere there is one where the color slot changes or
// where space meets non-space.
bool CodeEditorModel::isOnWordBoundary(TextPosition at) const {
    const TextPosition position = sanitize(at);
    const auto& glyphs = lines_[position.line].glyphs;
    const int index = charIndex(position);
    if (index <= 0 || index >= static_cast<int>(glyphs.size())) return true;
    const CodeGlyph& before = glyphs[previousCharStart(glyphs, index)];
    const CodeGlyph& here = glyphs[index];
    return before.colorSlot != here.colorSlot || isSpace(before.ch) != isSpace(here.ch);
}

// The returned text includes the blanks that follow the word, since wordEnd() counts them in.
std::string CodeEditorModel::wordAt(TextPosition at) const {
    const TextPosition start = wordStart(at);
    return getText(start, wordEnd(start));
}

// Shared last step of the cursor moves. When selecting, the interactive end that sits at oldCursor
// moves and the other one is the anchor; if neither matches, a new selection starts at oldCursor.
// From a collapsed selection at column 5, Shift+Right turns interactiveStart_ into 6 and leaves
// interactiveEnd_ at 5, and setSelection() sorts them to 5..6. oldCursor must therefore be the
// stored cursor, not a snapped copy.
void CodeEditorModel::applyMove(TextPosition oldCursor, TextPosition newCursor, bool select, SelectionMode mode) {
    if (state_.cursor != newCursor) cursorPositionChanged_ = true;
    state_.cursor = newCursor;
    if (select) {
        if (oldCursor == interactiveStart_) interactiveStart_ = newCursor;
        else if (oldCursor == interactiveEnd_) interactiveEnd_ = newCursor;
        else {
            interactiveStart_ = oldCursor;
            interactiveEnd_ = newCursor;
        }
    } else {
        interactiveStart_ = interactiveEnd_ = newCursor;
    }
    setSelection(interactiveStart_, interactiveEnd_, mode);
    ensureCursorVisible();
}

// The column is carried over unclamped, so going from column 20 across a 5-column line arrives at
// column 20 again on a longer one. On the first line nothing happens, and an existing selection
// stays.
void CodeEditorModel::moveUp(int amount, bool select) {
    const TextPosition old = state_.cursor;
    const int line = std::clamp(old.line - amount, 0, lineCount() - 1);
    if (line == old.line) return;
    applyMove(old, {line, old.column}, select, SelectionMode::ByCharacter);
}

void CodeEditorModel::moveDown(int amount, bool select) {
    const TextPosition old = state_.cursor;
    const int line = std::clamp(old.line + amount, 0, lineCount() - 1);
    if (line == old.line) return;
    applyMove(old, {line, old.column}, select, SelectionMode::ByCharacter);
}

void CodeEditorModel::moveLeft(int amount, bool select, bool wordMode) {
    const TextPosition old = state_.cursor;
    TextPosition position = snapped(old);
    // Each step goes back one whole character, or from a line's start to the end of the line
    // before. At the start of the document the position stays put.
    for (int step = 0; step < amount; ++step) {
        const int index = charIndex(position);
        if (index > 0) {
            position.column = charColumn(position.line, previousCharStart(lines_[position.line].glyphs, index));
        } else if (position.line > 0) {
            --position.line;
            position.column = lineMaxColumn(position.line);
        }
        // The single step has already left the current word's start, so wordStart() finds the word
        // before: in "foo bar", with "foo" in one color, column 4 goes to the blank at 3 and then
        // to 0.
        if (wordMode) position = wordStart(position);
    }
    applyMove(old, position, select, select && wordMode ? SelectionMode::ByWord : SelectionMode::ByCharacter);
}

void CodeEditorModel::moveRight(int amount, bool select, bool wordMode) {
    const TextPosition old = state_.cursor;
    TextPosition position = snapped(old);
    for (int step = 0; step < amount; ++step) {
        const auto& glyphs = lines_[position.line].glyphs;
        const int index = charIndex(position);
        if (index < static_cast<int>(glyphs.size())) {
            // Advances by the character's full byte length, so the cursor does not stop between
            // the bytes of a UTF-8 sequence.
            position.column = charColumn(position.line, index + charLengthAt(glyphs, index));
        } else if (position.line + 1 < lineCount()) {
            position = {position.line + 1, 0};
        }
        // nextWord() stays put on a word's first glyph, so stepping over a line break onto a word
        // stops there instead of skipping it.
        if (wordMode) position = nextWord(position);
    }
    applyMove(old, position, select, select && wordMode ? SelectionMode::ByWord : SelectionMode::ByCharacter);
}

void CodeEditorModel::moveTop(bool select) { applyMove(state_.cursor, {0, 0}, select, SelectionMode::ByCharacter); }

// Goes to the start of the last line, not to its end.
void CodeEditorModel::moveBottom(bool select) {
    applyMove(state_.cursor, {lineCount() - 1, 0}, select, SelectionMode::ByCharacter);
}

void CodeEditorModel::moveHome(bool select) {
    applyMove(state_.cursor, {getCursorPosition().line, 0}, select, SelectionMode::ByCharacter);
}

void CodeEditorModel::moveEnd(bool select) {
    const int line = getCursorPosition().line;
    applyMove(state_.cursor, {line, lineMaxColumn(line)}, select, SelectionMode::ByCharacter);
}

// Asks for a new comment scan of one line. The counter goes up only if the line was scanned
// before, so marking it twice counts once. A line past the end is ignored, which lets
// insertLines() and eraseLines() pass the index after their change unchecked.
void CodeEditorModel::markScanDirty(int line) {
    if (line < 0 || line >= lineCount()) return;
    if (lines_[line].scanned) {
        lines_[line].scanned = false;
        ++unscannedLines_;
    }
    scanFrom_ = std::min(scanFrom_, line);
}

// Inserts the lines before index at, which may equal lineCount() to append. All are forced to
// unscanned so that adding count to the counter is exact.
void CodeEditorModel::insertLines(int at, std::vector<CodeLine>&& newLines) {
    if (newLines.empty()) return;
    const int count = static_cast<int>(newLines.size());
    for (CodeLine& line : newLines) line.scanned = false;
    unscannedLines_ += count;
    lines_.insert(lines_.begin() + at, std::make_move_iterator(newLines.begin()),
                  std::make_move_iterator(newLines.end()));
    scanFrom_ = std::min(scanFrom_, at);
    markScanDirty(at + count);  // its previous line changed
}

// Removes the lines from first up to but not including last. Erased lines that were still
// unscanned have to leave the counter, or it would stay above zero and scanComments() could no
// longer stop early.
void CodeEditorModel::eraseLines(int first, int last) {
    if (first >= last) return;
    for (int i = first; i < last; ++i)
        if (!lines_[i].scanned) --unscannedLines_;
    lines_.erase(lines_.begin() + first, lines_.begin() + last);
    scanFrom_ = std::min(scanFrom_, first);
    markScanDirty(first);  // its previous line changed
}

void CodeEditorModel::insertText(TextPosition& where, std::string_view text) {
    where = sanitize(where);
    const int line = where.line;
    auto& glyphs = lines_[line].glyphs;
    const int index = charIndex(where);
    std::vector<CodeGlyph> tail(glyphs.begin() + index, glyphs.end());
    glyphs.erase(glyphs.begin() + index, glyphs.end());
    std::vector<CodeLine> added;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            added.emplace_back();
            continue;
        }
        (added.empty() ? glyphs : added.back().glyphs).push_back(CodeGlyph{c});
    }
    auto& last = added.empty() ? glyphs : added.back().glyphs;
    // Taken before the tail is appended, so it marks the end of the inserted text rather than of
    // the line.
    const int endIndex = static_cast<int>(last.size());
    last.insert(last.end(), tail.begin(), tail.end());
    const int endLine = line + static_cast<int>(added.size());
    markScanDirty(line);
    // May reallocate lines_, after which the references glyphs and last are invalid; the code
    // below uses line numbers only.
    insertLines(line + 1, std::move(added));
    where = {endLine, charColumn(endLine, endIndex)};
}

// Removes the text from start up to but not including end, merging the two lines when they differ.
// With lines "abc", "x" and "def", (0,1) to (2,2) leaves the single line "af". A reversed or empty
// range does nothing.
void CodeEditorModel::deleteRange(TextPosition start, TextPosition end) {
    start = sanitize(start);
    end = sanitize(end);
    if (!(start < end)) return;
    const int startIndex = charIndex(start);
    const int endIndex = charIndex(end);
    auto& first = lines_[start.line].glyphs;
    if (start.line == end.line) {
        first.erase(first.begin() + startIndex, first.begin() + std::max(startIndex, endIndex));
    } else {
        const auto& last = lines_[end.line].glyphs;
        first.erase(first.begin() + startIndex, first.end());
        // The end line's remainder is copied over before eraseLines() destroys the line that last
        // refers to.
        first.insert(first.end(), last.begin() + endIndex, last.end());
        eraseLines(start.line + 1, end.line + 1);
    }
    markScanDirty(start.line);
}

// Moves the interactive ends as well; otherwise the next Shift move could pick up an anchor from
// before the edit.
void CodeEditorModel::collapseSelectionTo(TextPosition position) {
    state_.cursor = state_.selectionStart = state_.selectionEnd = position;
    interactiveStart_ = interactiveEnd_ = position;
}

void CodeEditorModel::commitEdit(EditRecord record, int recolorFirst, int recolorCount) {
    record.after = state_;
    // Drops the records that were undone but not redone; their positions no longer fit the text
    // after a new edit.
    undoList_.resize(undoIndex_);
    undoList_.push_back(std::move(record));
    ++undoIndex_;
    textChanged_ = true;
    recolor(recolorFirst, recolorCount);
    ensureCursorVisible();
}

// Types one character, or a line break for '\n'. Selected text, or in overwrite mode the character
// under the cursor, is removed first and goes into the same record, so one undo brings it back.
// Tab over several selected lines shifts them instead.
void CodeEditorModel::enterCharacter(char32_t codeUnit, bool shift) {
    if (codeUnit == '\t' && hasSelection() && state_.selectionStart.line != state_.selectionEnd.line) {
        indentSelectedLines(shift);
        return;
    }
    if (codeUnit == '\r') return;
    std::string bytes;
    if (codeUnit != '\n') {
        bytes = encodeUtf8(codeUnit);
        if (bytes.empty()) return;
    }

    EditRecord record;
    // Saved before anything changes, so that undo restores the original selection along with the
    // text.
    record.before = state_;
    if (hasSelection()) {
        removeSelectionInto(record);
    } else if (overwrite && codeUnit != '\n') {
        const TextPosition at = snapped(state_.cursor);
        const auto& glyphs = lines_[at.line].glyphs;
        const int index = charIndex(at);
        // At the end of a line there is nothing to overwrite, so the character is appended and the
        // line break survives.
        if (index < static_cast<int>(glyphs.size())) {
            const int length = charLengthAt(glyphs, index);
            record.removedStart = at;
            record.removedEnd = {at.line, charColumn(at.line, index + length)};
            record.removed = getText(record.removedStart, record.removedEnd);
            deleteRange(record.removedStart, record.removedEnd);
        }
    }

    // Computed anew because removing a selection moves the cursor.
    const TextPosition at = snapped(state_.cursor);
    if (codeUnit == '\n') {
        bytes = "\n";
        // The new line starts with the blanks that lead the split line, up to the cursor.
        if (language_.autoIndentation) {
            const auto& glyphs = lines_[at.line].glyphs;
            // Splitting "    x" at column 2 inserts a break and two blanks. The two blanks after
            // the cursor follow them, so x keeps its column 4.
            const int index = charIndex(at);
            for (int i = 0; i < index && isBlank(glyphs[i].ch); ++i) bytes += glyphs[i].ch;
        }
    }
    // insertText() advances its argument, so a copy is passed and at still holds the start for the
    // record.
    TextPosition end = at;
    insertText(end, bytes);
    record.added = bytes;
    record.addedStart = at;
    record.addedEnd = end;
    collapseSelectionTo(end);
    // Covers the edited line and both neighbors; for a line break, end.line - 1 is the line that
    // was split.
    commitEdit(std::move(record), end.line - 1, 3);
}

// Puts a tab in front of each line, or takes one level of indentation away. The selection must
// span at least two lines, which enterCharacter() checks. The affected lines are recorded whole,
// as one removed and one added block.
void CodeEditorModel::indentSelectedLines(bool unindent) {
    const TextPosition start = state_.selectionStart;
    const TextPosition end = state_.selectionEnd;
    const bool endsAtLineStart = end.column == 0;
    const int firstLine = start.line;
    const int lastLine = endsAtLineStart ? end.line - 1 : end.line;
    const TextPosition rangeStart{firstLine, 0};

    EditRecord record;
    record.before = state_;
    record.removedStart = rangeStart;
    record.removedEnd = {lastLine, lineMaxColumn(lastLine)};
    record.removed = getText(record.removedStart, record.removedEnd);

    bool changed = false;
    for (int line = firstLine; line <= lastLine; ++line) {
        auto& glyphs = lines_[line].glyphs;
        int removeCount = 0;
        if (!unindent) {
            glyphs.insert(glyphs.begin(), CodeGlyph{'\t', ColorSlot::BackgroundFill});
            markScanDirty(line);
            changed = true;
            continue;
        }
        if (!glyphs.empty() && glyphs[0].ch == '\t') {
            removeCount = 1;
        } else {
            // Without a leading tab, up to tabSize spaces go. With tabSize 4, a line with two
            // leading spaces loses two and one with six loses four.
            while (removeCount < static_cast<int>(glyphs.size()) && removeCount < tabSize &&
                   glyphs[removeCount].ch == ' ')
                ++removeCount;
        }
        if (removeCount > 0) {
            glyphs.erase(glyphs.begin(), glyphs.begin() + removeCount);
            markScanDirty(line);
            changed = true;
        }
    }
    // Unindenting lines that have no indentation leaves no record, so undo does not gain an empty
    // step.
    if (!changed) return;

    record.addedStart = rangeStart;
    record.addedEnd = {lastLine, lineMaxColumn(lastLine)};
    record.added = getText(record.addedStart, record.addedEnd);
    // Keep the same lines selected so that Tab and Shift+Tab can be pressed again.
    const TextPosition selectionEnd = endsAtLineStart ? TextPosition{lastLine + 1, 0} : record.addedEnd;
    state_.selectionStart = interactiveStart_ = rangeStart;
    state_.selectionEnd = interactiveEnd_ = state_.cursor = selectionEnd;
    commitEdit(std::move(record), firstLine - 1, lastLine - firstLine + 3);
}

// Deletes the selection and notes it as the record's removed part. The caller must have filled
// record.before already, because the cursor and selection collapse here.
void CodeEditorModel::removeSelectionInto(EditRecord& record) {
    const TextPosition start = state_.selectionStart;
    record.removed = getSelectedText();
    record.removedStart = start;
    record.removedEnd = state_.selectionEnd;
    deleteRange(start, state_.selectionEnd);
    collapseSelectionTo(start);
}

void CodeEditorModel::deleteSelectionAsEdit() {
    EditRecord record;
    record.before = state_;
    removeSelectionInto(record);
    // Read out first, because the order in which the arguments below are evaluated, including the
    // move of record, is not fixed.
    const int firstLine = record.removedStart.line;
    commitEdit(std::move(record), firstLine - 1, 3);
}

void CodeEditorModel::backspace() {
    if (hasSelection()) {
        deleteSelectionAsEdit();
        return;
    }
    const TextPosition at = snapped(state_.cursor);
    EditRecord record;
    record.before = state_;
    // At column 0 the character before the cursor is the line break, so the line is joined to the
    // one above. At the very start of the document nothing happens and nothing is recorded.
    if (at.column == 0) {
        if (at.line == 0) return;
        record.removed = "\n";
        record.removedStart = {at.line - 1, lineMaxColumn(at.line - 1)};
    } else {
        // Goes back to the lead byte, so that a multi-byte character is deleted whole.
        const int start = previousCharStart(lines_[at.line].glyphs, charIndex(at));
        record.removedStart = {at.line, charColumn(at.line, start)};
        record.removed = getText(record.removedStart, at);
    }
    record.removedEnd = at;
    deleteRange(record.removedStart, record.removedEnd);
    collapseSelectionTo(record.removedStart);
    const int line = record.removedStart.line;
    commitEdit(std::move(record), line - 1, 3);
}

// Mirror of backspace(): removes the character after the cursor, or the line break when the cursor
// is at a line's end. At the end of the document it returns without a record.
void CodeEditorModel::deleteForward() {
    if (hasSelection()) {
        deleteSelectionAsEdit();
        return;
    }
    const TextPosition at = snapped(state_.cursor);
    const auto& glyphs = lines_[at.line].glyphs;
    const int index = charIndex(at);
    EditRecord record;
    record.before = state_;
    record.removedStart = at;
    if (index >= static_cast<int>(glyphs.size())) {
        if (at.line + 1 >= lineCount()) return;
        record.removed = "\n";
        // The range from this line's end to the next line's start holds just the break, and
        // deleting it merges the two lines.
        record.removedEnd = {at.line + 1, 0};
    } else {
        record.removedEnd = {at.line, charColumn(at.line, index + charLengthAt(glyphs, index))};
        record.removed = getText(at, record.removedEnd);
    }
    deleteRange(record.removedStart, record.removedEnd);
    collapseSelectionTo(at);
    commitEdit(std::move(record), at.line - 1, 3);
}

// Both functions must be callable: copy() and paste() invoke them without a check, and an empty
// std::function throws.
void CodeEditorModel::setClipboard(std::function<std::string()> get, std::function<void(const std::string&)> set) {
    clipboardGet_ = std::move(get);
    clipboardSet_ = std::move(set);
}

// Without a selection the whole current line is copied, without its line break.
void CodeEditorModel::copy() {
    if (hasSelection()) {
        clipboardSet_(getSelectedText());
        return;
    }
    const int line = getCursorPosition().line;
    clipboardSet_(getText({line, 0}, {line, lineMaxColumn(line)}));
}

void CodeEditorModel::cut() {
    // Unlike copy(), this does not fall back to the current line.
    if (!hasSelection()) return;
    copy();
    deleteSelectionAsEdit();
}

void CodeEditorModel::paste() {
    std::string text = clipboardGet_();
    // insertText() skips carriage returns anyway; removing them here keeps record.added identical
    // to what enters the document.
    std::erase(text, '\r');
    // Returns before the selection is touched, so pasting nothing does not delete it.
    if (text.empty()) return;
    EditRecord record;
    record.before = state_;
    if (hasSelection()) {
        removeSelectionInto(record);
    }
    const TextPosition at = snapped(state_.cursor);
    TextPosition end = at;
    insertText(end, text);
    // Moved only after insertText() has read it.
    record.added = std::move(text);
    record.addedStart = at;
    record.addedEnd = end;
    collapseSelectionTo(end);
    commitEdit(std::move(record), at.line - 1, end.line - at.line + 3);
}

// Reverts up to steps records, newest first. An edit removes before it adds, so undoing deletes
// the added text first and then puts the removed text back. Recorded positions fit only the text
// as it was right after that edit, so records cannot be skipped or reordered.
void CodeEditorModel::undo(int steps) {
    bool changed = false;
    for (; steps > 0 && undoIndex_ > 0; --steps) {
        const EditRecord& record = undoList_[undoIndex_ - 1];
        if (!record.added.empty()) deleteRange(record.addedStart, record.addedEnd);
        if (!record.removed.empty()) {
            // A copy, because insertText() moves its argument while the record has to stay usable
            // for redo().
            TextPosition at = record.removedStart;
            insertText(at, record.removed);
        }
        state_ = record.before;
        const int first = std::min(record.addedStart.line, record.removedStart.line);
        const int last = std::max(record.addedEnd.line, record.removedEnd.line);
        recolor(first - 1, last - first + 3);
        --undoIndex_;
        changed = true;
    }
    if (!changed) return;
    textChanged_ = true;
    // The interactive ends are not part of state_, so they are brought back in line with the
    // restored selection.
    interactiveStart_ = state_.selectionStart;
    interactiveEnd_ = state_.selectionEnd;
    ensureCursorVisible();
}

// Replays records in the original order: removal first, then insertion, since addedStart refers to
// the text after the removal. Nothing is left to replay once undoIndex_ reaches the end of the
// list.
void CodeEditorModel::redo(int steps) {
    bool changed = false;
    for (; steps > 0 && undoIndex_ < static_cast<int>(undoList_.size()); --steps) {
        const EditRecord& record = undoList_[undoIndex_];
        if (!record.removed.empty()) deleteRange(record.removedStart, record.removedEnd);
        if (!record.added.empty()) {
            TextPosition at = record.addedStart;
            insertText(at, record.added);
        }
        state_ = record.after;
        const int first = std::min(record.addedStart.line, record.removedStart.line);
        const int last = std::max(record.addedEnd.line, record.removedEnd.line);
        recolor(first - 1, last - first + 3);
        ++undoIndex_;
        changed = true;
    }
    if (!changed) return;
    textChanged_ = true;
    interactiveStart_ = state_.selectionStart;
    interactiveEnd_ = state_.selectionEnd;
    ensureCursorVisible();
}

// Maps a key with its modifiers to one command. The first matching branch wins. The result is true
// when the combination belongs to the editor, even if the command had no effect, such as undo with
// an empty history. pageSize is a number of lines.
bool CodeEditorModel::handleKey(EditorKey key, KeyModifiers modifiers, int pageSize) {
    const bool ctrl = modifiers.ctrl;
    const bool shift = modifiers.shift;
    const bool alt = modifiers.alt;
    const bool none = !ctrl && !shift && !alt;
    const bool ctrlOnly = ctrl && !shift && !alt;
    // A view shorter than the four lines of context still pages by one line.
    const int page = std::max(1, pageSize - 4);
    using K = EditorKey;

    if (key == K::Z && ctrlOnly) undo(1);
    else if (key == K::Backspace && alt && !ctrl && !shift) undo(1);
    else if (key == K::Y && ctrlOnly) redo(1);
    else if (key == K::Up && !ctrl && !alt) moveUp(1, shift);
    else if (key == K::Down && !ctrl && !alt) moveDown(1, shift);
    else if (key == K::Left && !alt) moveLeft(1, shift, ctrl);
    else if (key == K::Right && !alt) moveRight(1, shift, ctrl);
    else if (key == K::PageUp && !alt) moveUp(page, shift);
    else if (key == K::PageDown && !alt) moveDown(page, shift);
    else if (key == K::Home && ctrl && !alt) moveTop(shift);
    else if (key == K::End && ctrl && !alt) moveBottom(shift);
    else if (key == K::Home && !ctrl && !alt) moveHome(shift);
    else if (key == K::End && !ctrl && !alt) moveEnd(shift);
    else if (key == K::Delete && none) deleteForward();
    else if (key == K::Backspace && none) backspace();
    else if (key == K::Insert && none) overwrite = !overwrite;
    else if ((key == K::Insert || key == K::C) && ctrlOnly) copy();
    else if ((key == K::Insert && shift && !ctrl && !alt) || (key == K::V && ctrlOnly)) paste();
    else if (key == K::X && ctrlOnly) cut();
    else if (key == K::Delete && shift && !ctrl && !alt) cut();
    else if (key == K::A && ctrlOnly) selectAll();
    else if (key == K::Enter && none) enterCharacter('\n', false);
    else if (key == K::Tab && !ctrl && !alt) enterCharacter('\t', shift);
    else return false;
    return true;
}

void CodeEditorModel::clickAt(TextPosition position, bool doubleClick, bool ctrl, double nowSeconds,
                              double doubleClickTime) {
    position = sanitize(position);
    // Restarts the selection at the clicked position and remembers the mode, which dragTo() then
    // uses to widen it.
    auto selectFrom = [&](SelectionMode mode) {
        if (state_.cursor != position) cursorPositionChanged_ = true;
        state_.cursor = interactiveStart_ = interactiveEnd_ = position;
        selectionMode_ = mode;
        setSelection(interactiveStart_, interactiveEnd_, selectionMode_);
    };
    if (doubleClick) {
        if (!ctrl)
            selectFrom(selectionMode_ == SelectionMode::ByLine ? SelectionMode::ByCharacter : SelectionMode::ByWord);
        lastClick_ = nowSeconds;
    } else if (lastClick_ >= 0.0 && nowSeconds - lastClick_ < doubleClickTime) {
        if (!ctrl) selectFrom(SelectionMode::ByLine);
        // A negative time means no click is pending, so the next click starts a new sequence
        // instead of counting as another triple.
        lastClick_ = -1.0;
    } else {
        // Ctrl with a single click selects the word under the pointer.
        selectFrom(ctrl ? SelectionMode::ByWord : SelectionMode::ByCharacter);
        lastClick_ = nowSeconds;
    }
}

// Moves only the free end; interactiveStart_ stays where clickAt() put it. The mode persists, so
// dragging after a double click grows the selection by words.
void CodeEditorModel::dragTo(TextPosition position) {
    position = sanitize(position);
    if (state_.cursor != position) cursorPositionChanged_ = true;
    state_.cursor = interactiveEnd_ = position;
    setSelection(interactiveStart_, interactiveEnd_, selectionMode_);
}

void CodeEditorModel::setLanguage(const SyntaxLanguage& language) {
    language_ = language;
    tokenRules_ = compileTokenRules(language_);
    colorRangeMin_ = 0;
    // Queues the whole document, since other token rules can change the color of any line.
    colorRangeMax_ = std::max(colorRangeMax_, lineCount());
    checkComments_ = true;
    // Other comment markers change every line's flags.
    for (CodeLine& line : lines_) line.scanned = false;
    unscannedLines_ = lineCount();
    scanFrom_ = 0;
}

// Merges the lines into the pending color range: with 10..12 pending and enough lines, recolor(4,
// 3) gives 4..12. Lines between the two are included, as only one range is kept. firstLine may be
// negative and the range may run past the end.
void CodeEditorModel::recolor(int firstLine, int count) {
    colorRangeMin_ = std::max(0, std::min(colorRangeMin_, firstLine));
    colorRangeMax_ = std::max(colorRangeMax_, std::min(firstLine + count, lineCount()));
    checkComments_ = true;
}

// Brings the comment flags up to date from the first dirty line. The state in which one line ends,
// such as inside a block comment, is the state in which the next begins, so a change can spread
// downwards.
void CodeEditorModel::scanComments() {
    checkComments_ = false;
    const int from = scanFrom_;
    // Means that nothing is dirty; a later markScanDirty() lowers it through std::min.
    scanFrom_ = INT_MAX;
    if (from >= lineCount()) return;
    const CommentScanner scanner(language_);
    // Lines before scanFrom_ are up to date, so the stored exit state of the line above is a valid
    // starting point.
    CommentScanState state = from == 0 ? CommentScanState{} : lines_[from - 1].scanExit;
    for (int i = from; i < lineCount(); ++i) {
        CodeLine& line = lines_[i];
        const bool wasScanned = line.scanned;
        // Kept before it is overwritten, to tell whether this line now hands a different state to
        // the next.
        const CommentScanState previousExit = line.scanExit;
        state = scanner.scanLine(line, state);
        line.scanExit = state;
        // Stopping early also needs a zero counter: scanFrom_ has been reset, so a dirty line
        // further down would otherwise be missed.
        if (!wasScanned) {
            line.scanned = true;
            --unscannedLines_;
        } else if (unscannedLines_ == 0 && state == previousExit) {
            // Every later line is unchanged and starts as it did when it was last scanned.
            break;
        }
    }
}

// Does a limited amount of coloring per call, so a large document is spread over many calls. The
// comment scan is not limited and comes first, so the lines colored below carry current comment
// flags.
void CodeEditorModel::colorizeStep() {
    if (lines_.empty()) return;
    if (checkComments_) scanComments();
    if (colorRangeMin_ >= colorRangeMax_) return;
    const long long budget = language_.tokenizer ? LinesPerStepWithTokenizer : LinesPerStepWithRules;
    // The sum is formed in 64 bits so that it cannot overflow an int. lineCount() is included
    // because the document may have shrunk since the range was set.
    const int stop = static_cast<int>(
        std::min<long long>({static_cast<long long>(colorRangeMax_), lineCount(), colorRangeMin_ + budget}));
    for (int i = colorRangeMin_; i < stop; ++i) colorizeLine(lines_[i].glyphs, language_, tokenRules_, colorScratch_);
    colorRangeMin_ = stop;
    if (stop >= colorRangeMax_ || stop >= lineCount()) {
        // An empty range, chosen so that the std::min and std::max in recolor() take over the next
        // request's bounds as they are.
        colorRangeMin_ = INT32_MAX;
        colorRangeMax_ = 0;
    }
}

}  // namespace velloran
