/*
 * Runs each find command as a fresh search of the editor's lines, then turns one of the hits into
 * a cursor and a selection. The find functions store the new hit list in the SearchState, pick an
 * index and hand that hit to selectMatch. Hits stay byte offsets until then, while the cursor goes
 * the other way, from column to byte offset, before it is compared with them.
 */
#include "code_editor/TextSearch.h"

#include "code_editor/CodeEditorModel.h"

namespace velloran {

std::vector<SearchMatch> findAll(const std::vector<std::string>& lines, std::string_view text) {
    std::vector<SearchMatch> matches;
    // An empty text is found at every position and has no length to step over, so the loop below
    // would never advance.
    if (text.empty()) return matches;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (matches.size() >= SearchMatchLineCap) break;
        const std::string& line = lines[i];
        // The scan resumes behind the whole hit: "aa" in "aaaa" is listed at 0 and 2, not at 1.
        for (std::size_t at = line.find(text); at != std::string::npos; at = line.find(text, at + text.size()))
            matches.push_back({static_cast<int>(i), static_cast<int>(at)});
    }
    return matches;
}

std::vector<SearchMatch> findAll(const CodeEditorModel& editor, std::string_view text) {
    return findAll(editor.getTextLines(), text);
}

void selectMatch(CodeEditorModel& editor, SearchMatch match, std::size_t length) {
    // Both ends are converted separately because a tab makes columns differ from bytes.
    const int start = editor.charColumn(match.line, match.offset);
    const int end = editor.charColumn(match.line, match.offset + static_cast<int>(length));
    editor.setCursorPosition({match.line, start});
    editor.setSelection({match.line, start}, {match.line, end});
}

namespace {

// The cursor as (line, byte offset).
SearchMatch cursorBytes(const CodeEditorModel& editor) {
    const TextPosition cursor = editor.getCursorPosition();
    return {cursor.line, editor.charIndex(cursor)};
}

bool atOrAfter(SearchMatch match, SearchMatch place) {
    return match.line > place.line || (match.line == place.line && match.offset >= place.offset);
}

}  // namespace

int nextMatchIndex(const CodeEditorModel& editor, const std::vector<SearchMatch>& matches, std::size_t length) {
    if (matches.empty()) return -1;
    SearchMatch from = cursorBytes(editor);
    // selectMatch leaves the cursor on a hit's first byte, so stepping over the length passes that
    // hit: from offset 4 with length 2, the search starts at 6.
    from.offset += static_cast<int>(length);
    for (std::size_t i = 0; i < matches.size(); ++i)
        if (atOrAfter(matches[i], from)) return static_cast<int>(i);
    return 0;
}

void findFirst(CodeEditorModel& editor, SearchState& search) {
    search.matches = findAll(editor, search.text);
    if (!search.matches.empty()) selectMatch(editor, search.matches.front(), search.text.size());
}

void findNext(CodeEditorModel& editor, SearchState& search) {
    search.matches = findAll(editor, search.text);
    const int next = nextMatchIndex(editor, search.matches, search.text.size());
    if (next >= 0) selectMatch(editor, search.matches[static_cast<std::size_t>(next)], search.text.size());
}

void findSelection(CodeEditorModel& editor, SearchState& search) {
    const bool selection = editor.hasSelection();
    if (selection) {
        const std::string selected = editor.getSelectedText();
        // A selection that is too long leaves the previous search text in place, and the search
        // runs with that.
        if (!selected.empty() && selected.size() <= SearchTextCapacity) search.text = selected;
    }
    search.matches = findAll(editor, search.text);
    if (search.matches.empty()) return;
    std::size_t pick = 0;
    if (selection) {
        // No length is added here, unlike in nextMatchIndex, so a hit starting right at the cursor
        // is taken.
        const SearchMatch cursor = cursorBytes(editor);
        for (std::size_t i = 0; i < search.matches.size(); ++i)
            if (atOrAfter(search.matches[i], cursor)) {
                pick = i;
                break;
            }
    }
    selectMatch(editor, search.matches[pick], search.text.size());
}

std::string matchCountText(std::size_t count) {
    if (count == 0) return "No matches";
    if (count == 1) return "1 match";
    return std::to_string(count) + " matches";
}

}  // namespace velloran
