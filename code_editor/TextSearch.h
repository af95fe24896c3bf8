#pragma once
// Plain-text search over a code editor's lines, shared by the panes of the shader editor.
//
// Matches are byte-wise, case-sensitive and non-overlapping, left to right on each line. The
// list is capped so that a search for a common letter in a long source stays cheap: once 101
// matches are listed no further line is searched (the line holding the 101st is searched to
// its end). Positions are (line, byte offset); the editor's columns come from charColumn, so a
// tab counts to its tab stop (4 columns at the start of a line).

#include <string>
#include <string_view>
#include <vector>

#include "code_editor/TextPosition.h"

namespace velloran {

class CodeEditorModel;

struct SearchMatch {
    int line = 0;
    int offset = 0;  // byte offset in the line
    friend bool operator==(const SearchMatch&, const SearchMatch&) = default;
};

// The search stops taking further lines once this many matches are listed.
inline constexpr std::size_t SearchMatchLineCap = 101;
// Longest search text the search field holds (its buffer has one byte more).
inline constexpr std::size_t SearchTextCapacity = 119;

std::vector<SearchMatch> findAll(const std::vector<std::string>& lines, std::string_view text);
std::vector<SearchMatch> findAll(const CodeEditorModel& editor, std::string_view text);

// Puts the cursor at the start of the match and selects its `length` bytes.
void selectMatch(CodeEditorModel& editor, SearchMatch match, std::size_t length);

// The index of the match that follows the cursor: the first one on a later line, or on the
// cursor's line starting at least `length` bytes after the cursor (so the match the cursor
// sits on is passed). After the last match the search wraps to the first. -1 without matches.
int nextMatchIndex(const CodeEditorModel& editor, const std::vector<SearchMatch>& matches, std::size_t length);

// Search state of one search field: its text and the matches in the pane last searched.
struct SearchState {
    std::string text;
    std::vector<SearchMatch> matches;
};

// "First": all matches, and the first selected when there is one.
void findFirst(CodeEditorModel& editor, SearchState& search);
// "Find Next" / F3: all matches again, then the one after the cursor (wrapping) is selected.
void findNext(CodeEditorModel& editor, SearchState& search);
// "Find" / Ctrl+F: a selection of 1 to 119 bytes becomes the search text; then, with a
// selection, the match at or after the cursor is selected (the first when none is after it),
// and without one the first match.
void findSelection(CodeEditorModel& editor, SearchState& search);

// "No matches", "1 match" or "<n> matches".
std::string matchCountText(std::size_t count);

}  // namespace velloran
