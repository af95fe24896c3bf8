// The shader editor's search over a code editor: the match list and its cap, columns of
// matches behind tabs, and which match "First", "Find Next" and "Find" select.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_editor/CodeEditorModel.h"
#include "code_editor/TextSearch.h"

namespace velloran {
namespace {

struct Selected {
    // The end column is one past the last selected character: "bar" starting at column 12 gives 12
    // and 15.
    TextPosition start, end;
};
Selected selected(const CodeEditorModel& editor) { return {editor.selectionStart(), editor.selectionEnd()}; }

// A match is written as line and byte offset. In "aaaa" the search resumes behind a hit, so it
// reports offsets 0 and 2 but not 1, and "Aa aa" yields just offset 3 because the capital differs.
// An empty search text gives an empty list rather than a match at every position.
TEST(TextSearch, MatchesAreByteWiseCaseSensitiveAndDoNotOverlap) {
    const std::vector<std::string> lines = {"aaaa", "Aa aa", "", "xaax"};
    const std::vector<SearchMatch> expected = {{0, 0}, {0, 2}, {1, 3}, {3, 1}};
    EXPECT_EQ(findAll(lines, "aa"), expected);
    EXPECT_TRUE(findAll(lines, "").empty());
    EXPECT_TRUE(findAll(lines, "b").empty());
}

// The cap is checked between lines, not between matches: a line that has been started is searched
// to its end, and the search stops once the list holds more than 100. A hundred single lines leave
// the count at 100, so the line "xxx" is still searched whole and gives 103, while the "x" below
// it is not reached. A first line of 200 matches is kept in full for the same reason.
TEST(TextSearch, AHundredAndSecondMatchOnlyOnTheLineOfTheHundredAndFirst) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::size_t expected;
    };
    const std::vector<Case> cases = {
        {"101 on one line each, then more lines", std::vector<std::string>(150, "x"), 101},
        {"100 single lines, then a line of three",
         [] {
             std::vector<std::string> lines(100, "x");
             lines.push_back("xxx");
             lines.push_back("x");
             return lines;
         }(),
         103},
        {"a line of 200 matches first", {std::string(200, 'x'), "x"}, 200},
        {"exactly 100 then one",
         [] {
             std::vector<std::string> lines(100, "x");
             lines.push_back("x");
             lines.push_back("x");
             return lines;
         }(),
         101},
    };
    for (const Case& c : cases) EXPECT_EQ(findAll(c.lines, "x").size(), c.expected) << c.name;
}

TEST(TextSearch, AMatchBehindTabsIsSelectedAtItsColumn) {
    CodeEditorModel editor;
    editor.setText("\t\tfoo bar\n\tx\tbar");
    // The match carries a byte offset, here 2 tabs plus 4 characters = 6, while the editor counts
    // columns, so selectMatch has to convert before it sets the cursor and selection. The last
    // argument is the length of the match.
    selectMatch(editor, {0, 6}, 3);  // two tabs count 8 columns, "foo " 4 more
    EXPECT_EQ(editor.getCursorPosition(), (TextPosition{0, 12}));
    EXPECT_EQ(selected(editor).start, (TextPosition{0, 12}));
    EXPECT_EQ(selected(editor).end, (TextPosition{0, 15}));
    EXPECT_EQ(editor.getSelectedText(), "bar");
    // A tab after other text runs to the next tab stop, so the selection still covers "bar".
    selectMatch(editor, {1, 3}, 3);
    // The bytes before offset 3 are a tab, "x" and a tab. They reach columns 4, 5 and then 8, so
    // the second tab is worth three columns here, not four.
    EXPECT_EQ(editor.getSelectedText(), "bar");
}

// The matches are at columns (0, 0), (0, 3), (1, 4) and (3, 0). A match that starts exactly at the
// cursor is passed over, which is what lets repeated calls move on.
TEST(TextSearch, FindNextTakesTheMatchAfterTheCursorAndWraps) {
    CodeEditorModel editor;
    editor.setText("ab ab\n\tab\nnothing\nab");
    // The match list starts empty; findNext fills it from the editor's text.
    SearchState search{"ab", {}};
    struct Case {
        const char* name;
        TextPosition cursor;
        TextPosition expectedStart;
    };
    const Case cases[] = {
        {"cursor on the first match passes it", {0, 0}, {0, 3}},
        {"cursor inside the first match: the second on its line", {0, 1}, {0, 3}},
        {"a later line, behind a tab", {0, 4}, {1, 4}},
        {"the match behind the tab passes on to the last line", {1, 4}, {3, 0}},
        {"after the last match wraps to the first", {3, 1}, {0, 0}},
    };
    for (const Case& c : cases) {
        // Collapsing the selection drops the match chosen by the previous case, so the text
        // checked below must come from this call.
        editor.setSelection(c.cursor, c.cursor);
        editor.setCursorPosition(c.cursor);
        findNext(editor, search);
        EXPECT_EQ(selected(editor).start, c.expectedStart) << c.name;
        EXPECT_EQ(editor.getCursorPosition(), c.expectedStart) << c.name;
        EXPECT_EQ(editor.getSelectedText(), "ab") << c.name;
    }
    // Five searches with the same state still leave four matches: the list does not grow from call
    // to call.
    EXPECT_EQ(search.matches.size(), 4u);
}

TEST(TextSearch, FindNextWithoutMatchesLeavesTheSelection) {
    CodeEditorModel editor;
    editor.setText("one two");
    editor.setSelection({0, 0}, {0, 3});
    SearchState search{"three", {}};
    findNext(editor, search);
    EXPECT_EQ(editor.getSelectedText(), "one");
    EXPECT_TRUE(search.matches.empty());
}

TEST(TextSearch, FindSelectionTakesTheSelectedTextAndTheMatchAtOrAfterTheCursor) {
    CodeEditorModel editor;
    editor.setText("col col\ncol");
    SearchState search{"old", {}};
    editor.setCursorPosition({0, 4});
    editor.setSelection({0, 4}, {0, 7});
    // Unlike findNext, this accepts a match starting at the cursor, so the selected "col" at (0,
    // 4) stays selected.
    findSelection(editor, search);
    EXPECT_EQ(search.text, "col");
    EXPECT_EQ(search.matches.size(), 3u);
    EXPECT_EQ(selected(editor).start, (TextPosition{0, 4})) << "the selected match itself";

    editor.setCursorPosition({1, 2});
    editor.setSelection({1, 1}, {1, 2});  // "o"
    // "o" occurs at (0, 1), (0, 5) and (1, 1), all before the cursor at (1, 2), so the choice
    // wraps to the first.
    findSelection(editor, search);
    EXPECT_EQ(search.text, "o");
    EXPECT_EQ(selected(editor).start, (TextPosition{0, 1})) << "no match after the cursor: the first";

    editor.setSelection({0, 0}, {0, 0});
    // A "col" starts right at this cursor, yet (0, 0) is expected: with nothing selected the
    // cursor plays no part.
    editor.setCursorPosition({1, 0});
    search.text = "col";
    findSelection(editor, search);
    EXPECT_EQ(search.text, "col") << "no selection keeps the search text";
    EXPECT_EQ(selected(editor).start, (TextPosition{0, 0})) << "without a selection, the first match";
}

TEST(TextSearch, ALongSelectionDoesNotReplaceTheSearchText) {
    CodeEditorModel editor;
    editor.setText(std::string(120, 'a') + "\nkeep");
    editor.setSelection({0, 0}, {0, 120});
    SearchState search{"keep", {}};
    // The 120 selected characters are too long to be taken over, but the search still runs with
    // the old text and moves the selection to "keep".
    findSelection(editor, search);
    EXPECT_EQ(search.text, "keep");
    EXPECT_EQ(editor.getSelectedText(), "keep");
}

TEST(TextSearch, MatchCountWords) {
    EXPECT_EQ(matchCountText(0), "No matches");
    EXPECT_EQ(matchCountText(1), "1 match");
    EXPECT_EQ(matchCountText(101), "101 matches");
}

TEST(ErrorMarkers, AreKeptPerLineUntilReplaced) {
    CodeEditorModel editor;
    editor.setText("a\nb\nc");
    editor.setErrorMarkers({{1, "error: b"}});
    // Typing changes the text but must not drop the markers; they go when a new set, here an empty
    // one, replaces them.
    editor.enterCharacter('x', false);
    ASSERT_EQ(editor.errorMarkers().size(), 1u);
    EXPECT_EQ(editor.errorMarkers().at(1), "error: b");
    editor.setErrorMarkers({});
    EXPECT_TRUE(editor.errorMarkers().empty());
}

}  // namespace
}  // namespace velloran
