/*
 * Drives CodeEditorModel without any UI: a case builds a model, sends it characters, keys, clicks
 * or clipboard text, and compares the text, cursor, selection or undo history. Positions are a
 * line and a column on screen, so a tab advances to the next multiple of four and a multi-byte
 * character takes one column. The Editor helper wires the model to a private clipboard and
 * finishes colouring at once, since word movement and word selection read the colour slots. Many
 * edits are then undone and redone, which shows that an action is one undo step.
 */
#include "code_editor/CodeEditorModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace velloran;

namespace {

// A model on its own clipboard, with the text given and the cursor placed.
struct Editor {
    CodeEditorModel model;
    std::shared_ptr<std::string> clipboard = std::make_shared<std::string>();

    explicit Editor(const std::string& text, TextPosition cursor = {}) {
        // The callbacks hold the shared string itself and not the Editor, so they stay valid even
        // if the model is copied out of this object.
        auto board = clipboard;
        model.setClipboard([board] { return *board; }, [board](const std::string& t) { *board = t; });
        model.setLanguage(SyntaxLanguage::CppLanguage());
        model.setText(text);
        model.setCursorPosition(cursor);
        colorizeAll();
    }
    void colorizeAll() {
        while (model.colorizePending()) model.colorizeStep();
    }
    void type(const std::string& text) {
        // The cast keeps a byte above 0x7F from turning negative where char is signed. Each byte
        // goes in as its own code unit, so this helper suits ASCII text; the two bytes of a UTF-8
        // "é" would be typed as two characters.
        for (char c : text) model.enterCharacter(static_cast<unsigned char>(c), false);
    }
    void select(TextPosition start, TextPosition end) {
        model.setCursorPosition(end);
        model.setSelection(start, end);
    }
    bool key(EditorKey k, bool ctrl = false, bool shift = false, bool alt = false) {
        return model.handleKey(k, {ctrl, shift, alt}, 30);
    }
};

std::string describe(TextPosition p) { return "(" + std::to_string(p.line) + ", " + std::to_string(p.column) + ")"; }

}  // namespace

TEST(CodeEditorModel, SetTextKeepsLinesAndDropsCarriageReturns) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    };
    // LF alone separates lines and CR is removed wherever it stands, so a CR between two letters
    // does not split them. A final line break leaves an empty last line, and a document has at
    // least one line. Loading text is no undo step.
    const Case cases[] = {
        {"empty text is one empty line", "", {""}},
        {"lf line ends", "a\nbc\n", {"a", "bc", ""}},
        {"crlf line ends give the same lines", "a\r\nbc\r\n", {"a", "bc", ""}},
        {"stray cr is dropped", "a\rb", {"ab"}},
    };
    for (const Case& c : cases) {
        Editor e(c.text);
        EXPECT_EQ(e.model.getTextLines(), c.lines) << c.name;
        EXPECT_FALSE(e.model.canUndo()) << c.name;
    }
    Editor e("x\r\ny");
    EXPECT_EQ(e.model.getText(), "x\ny");
}

TEST(CodeEditorModel, TabsAdvanceColumnsToTheNextStop) {
    Editor e("\tab\tc");  // columns: tab 0-3, a 4, b 5, tab 6-7, c 8
    struct Case {
        int column;
        int index;
    };
    // A column inside a tab maps to the character after the tab: column 2 lies in the tab at 0-3
    // and gives index 1, column 7 lies in the tab at 6-7 and gives 4. Column 9 is the line's end,
    // index 5.
    const Case cases[] = {{0, 0}, {2, 1}, {4, 1}, {5, 2}, {6, 3}, {7, 4}, {8, 4}, {9, 5}};
    for (const Case& c : cases) EXPECT_EQ(e.model.charIndex({0, c.column}), c.index) << "column " << c.column;
    EXPECT_EQ(e.model.lineMaxColumn(0), 9);
    EXPECT_EQ(e.model.sanitize({0, 40}), (TextPosition{0, 9}));
    EXPECT_EQ(e.model.sanitize({7, 3}), (TextPosition{0, 9}));
    e.key(EditorKey::Right);
    EXPECT_EQ(e.model.getCursorPosition(), (TextPosition{0, 4}));
}

TEST(CodeEditorModel, TabIndentsAndShiftTabUnindentsSelectedLines) {
    struct Case {
        const char* name;
        std::string text;
        TextPosition start, end;  // selection; the cursor sits at its end
        bool shift;
        std::string expected;
    };
    const Case cases[] = {
        {"selection ending at column 0 leaves that line alone",
         "l0\nline1\nl2\nl3\nl4",
         {1, 2},
         {4, 0},
         false,
         "l0\n\tline1\n\tl2\n\tl3\nl4"},
        {"selection ending inside a line indents it too", "a\nb\nc", {0, 1}, {1, 1}, false, "\ta\n\tb\nc"},
        {"shift removes up to tab-size spaces", "a\n   b\n      c\nd", {1, 0}, {2, 2}, true, "a\nb\n  c\nd"},
        {"shift removes one leading tab before spaces", "\t\tx\n\t y", {0, 1}, {1, 1}, true, "\tx\n y"},
        {"tab inside one line replaces the selection", "abcd", {0, 1}, {0, 3}, false, "a\td"},
        {"tab without a selection types a tab", "abc", {0, 1}, {0, 1}, false, "a\tbc"},
        {"shift-tab without a selection types a tab", "abc", {0, 1}, {0, 1}, true, "a\tbc"},
    };
    for (const Case& c : cases) {
        Editor e(c.text);
        e.select(c.start, c.end);
        e.model.enterCharacter('\t', c.shift);
        EXPECT_EQ(e.model.getText(), c.expected) << c.name;
        e.model.undo();
        EXPECT_EQ(e.model.getText(), c.text) << c.name << " (undo)";
        e.model.redo();
        EXPECT_EQ(e.model.getText(), c.expected) << c.name << " (redo)";
    }
}

TEST(CodeEditorModel, RepeatedTabKeepsIndentingTheSameLines) {
    Editor e("a\nb\nc");
    // The selection has to survive each Tab and still end at (2, 0). If it were lost, the second
    // Tab would type a character instead of indenting.
    e.select({0, 0}, {2, 0});
    e.model.enterCharacter('\t', false);
    e.model.enterCharacter('\t', false);
    EXPECT_EQ(e.model.getText(), "\t\ta\n\t\tb\nc");
    e.model.enterCharacter('\t', true);
    EXPECT_EQ(e.model.getText(), "\ta\n\tb\nc");
    EXPECT_EQ(e.model.selectionStart(), (TextPosition{0, 0}));
    EXPECT_EQ(e.model.selectionEnd(), (TextPosition{2, 0}));
}

TEST(CodeEditorModel, EachTypedCharacterIsOneUndoStepAndTypingDropsRedo) {
    Editor e("");
    e.type("abc");
    EXPECT_EQ(e.model.undoRecords().size(), 3u);
    e.model.undo();
    EXPECT_EQ(e.model.getText(), "ab");
    e.model.undo();
    EXPECT_EQ(e.model.getText(), "a");
    EXPECT_EQ(e.model.getCursorPosition(), (TextPosition{0, 1}));
    e.model.redo();
    EXPECT_EQ(e.model.getText(), "ab");
    EXPECT_TRUE(e.model.canRedo());
    e.type("x");
    EXPECT_FALSE(e.model.canRedo());
    EXPECT_EQ(e.model.getText(), "abx");
    // Asking for more steps than exist stops at the oldest one, and redo at the newest. The undone
    // "c" is gone for good, because "x" was typed after it.
    e.model.undo(10);
    EXPECT_EQ(e.model.getText(), "");
    EXPECT_FALSE(e.model.canUndo());
    e.model.redo(10);
    EXPECT_EQ(e.model.getText(), "abx");
}

TEST(CodeEditorModel, EnterCopiesTheIndentationBeforeTheCursor) {
    struct Case {
        const char* name;
        std::string text;
        TextPosition cursor;
        std::string expected;
        TextPosition after;
    };
    // The blanks are copied as they are: two spaces and a tab stay so, and end at column 4. Only
    // blanks before the cursor count, so Enter at column 0 adds none; otherwise the moved line
    // would end up with eight spaces in place of four.
    const Case cases[] = {
        {"end of an indented line", "  \tx", {0, 5}, "  \tx\n  \t", {1, 4}},
        {"middle of a line", "    ab", {0, 5}, "    a\n    b", {1, 4}},
        {"start of an indented line moves it down unchanged", "    x", {0, 0}, "\n    x", {1, 0}},
    };
    for (const Case& c : cases) {
        Editor e(c.text, c.cursor);
        e.key(EditorKey::Enter);
        EXPECT_EQ(e.model.getText(), c.expected) << c.name;
        EXPECT_EQ(e.model.getCursorPosition(), c.after) << c.name;
        e.model.undo();
        EXPECT_EQ(e.model.getText(), c.text) << c.name << " (undo)";
        e.model.redo();
        EXPECT_EQ(e.model.getText(), c.expected) << c.name << " (redo)";
        EXPECT_EQ(e.model.getCursorPosition(), c.after) << c.name << " (redo)";
    }
}

// The cursor moves by columns while the text is stored as bytes, so a deletion has to take the
// whole UTF-8 sequence. The literals are split before "b" because a hex escape takes in every hex
// digit after it, and the letter would become part of the escape.
TEST(CodeEditorModel, DeletingJoinsLinesAndRemovesWholeUtf8Characters) {
    // "aé€😀b": the characters take 1, 2, 3, 4 and 1 bytes, one column each.
    const std::string text =
        "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"
        "b";
    struct Case {
        const char* name;
        std::string text;
        TextPosition cursor;
        bool forward;
        std::string expected;
        TextPosition after;
    };
    // With the cursor at column 4, after the 4-byte character, backspace removes four bytes but
    // moves one column. In the tab case the tab covers columns 1 to 3, so removing it moves the
    // cursor from column 4 to 1.
    const Case cases[] = {
        {"backspace at column 0 joins with the previous line", "ab\ncd", {1, 0}, false, "abcd", {0, 2}},
        {"backspace on the first line's start does nothing", "ab\ncd", {0, 0}, false, "ab\ncd", {0, 0}},
        {"delete at a line end joins the next line", "ab\ncd", {0, 2}, true, "abcd", {0, 2}},
        {"delete at the document end does nothing", "ab\ncd", {1, 2}, true, "ab\ncd", {1, 2}},
        {"backspace removes a 4-byte character",
         text,
         {0, 4},
         false,
         "a\xC3\xA9\xE2\x82\xAC"
         "b",
         {0, 3}},
        {"backspace removes a 2-byte character",
         text,
         {0, 2},
         false,
         "a\xE2\x82\xAC\xF0\x9F\x98\x80"
         "b",
         {0, 1}},
        {"delete removes a 3-byte character",
         text,
         {0, 2},
         true,
         "a\xC3\xA9\xF0\x9F\x98\x80"
         "b",
         {0, 2}},
        {"backspace removes a tab", "a\tb", {0, 4}, false, "ab", {0, 1}},
    };
    for (const Case& c : cases) {
        Editor e(c.text, c.cursor);
        e.key(c.forward ? EditorKey::Delete : EditorKey::Backspace);
        EXPECT_EQ(e.model.getText(), c.expected) << c.name;
        EXPECT_EQ(e.model.getCursorPosition(), c.after) << c.name << " at " << describe(e.model.getCursorPosition());
        e.model.undo();
        EXPECT_EQ(e.model.getText(), c.text) << c.name << " (undo)";
    }
}

// The two surrogate halves come in low, high order and form no pair; both vanish without an undo
// record, which leaves two records for the two characters.
TEST(CodeEditorModel, TypedCodeUnitsBecomeUtf8) {
    Editor e("");
    e.model.enterCharacter(0xE9, false);
    e.model.enterCharacter(0x20AC, false);
    e.model.enterCharacter(0xDC00, false);  // a lone surrogate half is dropped
    e.model.enterCharacter(0xD83D, false);
    EXPECT_EQ(e.model.getText(), "\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(e.model.getCursorPosition(), (TextPosition{0, 2}));
    EXPECT_EQ(e.model.undoRecords().size(), 2u);
}

TEST(CodeEditorModel, OverwriteReplacesTheCharacterUnderTheCursor) {
    Editor e("abc", {0, 1});
    e.key(EditorKey::Insert);
    // X and Y replace b and c, and Z, typed at the line's end, is appended. Undo must therefore
    // also bring back the characters that were replaced.
    e.type("XYZ");
    EXPECT_EQ(e.model.getText(), "aXYZ");
    e.model.undo(3);
    EXPECT_EQ(e.model.getText(), "abc");
    e.model.redo(3);
    EXPECT_EQ(e.model.getText(), "aXYZ");
}

TEST(CodeEditorModel, ClipboardCopyCutAndPaste) {
    Editor e("first\nsecond\nthird", {1, 3});
    e.key(EditorKey::C, true);
    EXPECT_EQ(*e.clipboard, "second") << "copy without a selection takes the line without its break";

    e.key(EditorKey::X, true);
    EXPECT_EQ(e.model.getText(), "first\nsecond\nthird") << "cut without a selection does nothing";

    e.select({0, 2}, {1, 3});
    e.key(EditorKey::Delete, false, true);  // Shift+Delete cuts
    EXPECT_EQ(*e.clipboard, "rst\nsec");
    EXPECT_EQ(e.model.getText(), "fiond\nthird");

    *e.clipboard = "x\r\ny\nz";
    // The paste goes between "fi" and "ond": its first line joins the text before the cursor, its
    // last line the text after it, and the cursor stops behind the pasted "z".
    e.model.setCursorPosition({0, 2});
    e.key(EditorKey::V, true);
    EXPECT_EQ(e.model.getText(), "fix\ny\nzond\nthird") << "paste splits lines and drops CR";
    EXPECT_EQ(e.model.getCursorPosition(), (TextPosition{2, 1}));
    e.model.undo();
    EXPECT_EQ(e.model.getText(), "fiond\nthird");
    e.model.redo();
    EXPECT_EQ(e.model.getText(), "fix\ny\nzond\nthird");

    e.select({0, 0}, {1, 1});
    *e.clipboard = "Q";
    e.key(EditorKey::Insert, false, true);  // Shift+Insert pastes over the selection
    EXPECT_EQ(e.model.getText(), "Q\nzond\nthird");
    e.model.undo();
    EXPECT_EQ(e.model.getText(), "fix\ny\nzond\nthird");
}

TEST(CodeEditorModel, KeyTableMovesTheCursor) {
    struct Case {
        const char* name;
        EditorKey key;
        bool ctrl, shift, alt;
        TextPosition expected;
    };
    // Document: 5 lines; the cursor starts at (2, 3) each time.
    const Case cases[] = {
        {"End goes to the end of the line", EditorKey::End, false, false, false, {2, 9}},
        {"Ctrl+End goes to column 0 of the last line", EditorKey::End, true, false, false, {4, 0}},
        {"Home goes to column 0", EditorKey::Home, false, false, false, {2, 0}},
        {"Ctrl+Home goes to the top", EditorKey::Home, true, false, false, {0, 0}},
        {"Up keeps the column", EditorKey::Up, false, false, false, {1, 3}},
        {"Down onto a short line keeps the column for later", EditorKey::Down, false, false, false, {3, 1}},
        {"Ctrl+Right goes to the next word", EditorKey::Right, true, false, false, {2, 6}},
        {"Ctrl+Left goes to the word start", EditorKey::Left, true, false, false, {2, 0}},
        {"Page Down stops at the last line", EditorKey::PageDown, false, false, false, {4, 3}},
        {"Alt+Up is not a movement", EditorKey::Up, false, false, true, {2, 3}},
    };
    for (const Case& c : cases) {
        Editor e("alpha\nbeta gamma\nfloat xyz\nq\nlast line", {2, 3});
        e.key(c.key, c.ctrl, c.shift, c.alt);
        EXPECT_EQ(e.model.getCursorPosition(), c.expected)
            << c.name << ", got " << describe(e.model.getCursorPosition());
    }

    // The wanted column 3 is remembered while the cursor shows column 1 on "q", and it applies
    // again on the longer line.
    Editor e("abc\nq\nabcdef", {0, 3});
    e.key(EditorKey::Down);
    e.key(EditorKey::Down);
    EXPECT_EQ(e.model.getCursorPosition(), (TextPosition{2, 3})) << "column survives a short line";
}

TEST(CodeEditorModel, ShiftMovesExtendAndShrinkTheSelection) {
    // The selection's fixed end stays at (0, 1) while Shift moves the other: right to column 3,
    // back to 2, then down to (1, 2).
    Editor e("hello world\nnext", {0, 1});
    e.key(EditorKey::Right, false, true);
    e.key(EditorKey::Right, false, true);
    EXPECT_EQ(e.model.selectionStart(), (TextPosition{0, 1}));
    EXPECT_EQ(e.model.selectionEnd(), (TextPosition{0, 3}));
    e.key(EditorKey::Left, false, true);
    EXPECT_EQ(e.model.selectionEnd(), (TextPosition{0, 2}));
    e.key(EditorKey::Down, false, true);
    EXPECT_EQ(e.model.getSelectedText(), "ello world\nne");
    e.key(EditorKey::Right);
    EXPECT_FALSE(e.model.hasSelection());

    e.key(EditorKey::A, true);
    EXPECT_EQ(e.model.getSelectedText(), "hello world\nnext");
    e.type("z");
    EXPECT_EQ(e.model.getText(), "z");
}

TEST(CodeEditorModel, ClicksSelectCharactersWordsAndLines) {
    // This is the longest gap that still joins clicks, given with the time of each click. A double
    // click arrives as a flag; the third click is recognised by its time, 0.1 after the double
    // click. The times 20.0 and 30.0 keep the later clicks apart from the earlier ones.
    const double dc = 0.3;
    Editor e("float value = 1.0;\nsecond line");
    const TextPosition inValue{0, 8};

    e.model.clickAt(inValue, false, false, 10.0, dc);
    EXPECT_FALSE(e.model.hasSelection());
    EXPECT_EQ(e.model.getCursorPosition(), inValue);

    e.model.clickAt(inValue, true, false, 10.1, dc);  // double click: the word and its blank
    EXPECT_EQ(e.model.getSelectedText(), "value ");

    e.model.clickAt(inValue, false, false, 10.2, dc);  // third click soon after: the line
    EXPECT_EQ(e.model.selectionMode(), SelectionMode::ByLine);
    EXPECT_EQ(e.model.getSelectedText(), "float value = 1.0;");

    e.model.clickAt(inValue, true, false, 10.3, dc);  // double click after a line selection
    EXPECT_EQ(e.model.selectionMode(), SelectionMode::ByCharacter);
    EXPECT_FALSE(e.model.hasSelection());
    EXPECT_EQ(e.model.getCursorPosition(), inValue);

    e.model.clickAt({1, 2}, false, true, 20.0, dc);  // Ctrl+click selects a word
    EXPECT_EQ(e.model.getSelectedText(), "second ");

    e.model.clickAt({0, 1}, false, false, 30.0, dc);
    // The clicked point (0, 1) stays fixed during a drag, so the second drag, to a point before
    // it, selects backwards and gives "f".
    e.model.dragTo({1, 3});
    EXPECT_EQ(e.model.getSelectedText(), "loat value = 1.0;\nsec");
    EXPECT_EQ(e.model.getCursorPosition(), (TextPosition{1, 3}));
    e.model.dragTo({0, 0});
    EXPECT_EQ(e.model.getSelectedText(), "f");
}

// A word is a run of glyphs with one colour slot, plus the blanks after it. The colours must
// therefore be complete, which Editor sees to. In the fourth case ")" and ";" share the
// punctuation slot, so from the blank at 16 the start is 14 and the end 18.
TEST(CodeEditorModel, WordBoundariesFollowColourSlots) {
    Editor e("vec3 pos=abs(x);  \n  next");
    struct Case {
        TextPosition at;
        TextPosition start, end;
    };
    const Case cases[] = {
        {{0, 2}, {0, 0}, {0, 5}},     // keyword plus its blank
        {{0, 6}, {0, 5}, {0, 8}},     // identifier up to the "="
        {{0, 10}, {0, 9}, {0, 12}},   // known identifier "abs"
        {{0, 16}, {0, 14}, {0, 18}},  // ");" and the trailing blanks
        {{1, 0}, {1, 0}, {1, 2}},     // leading blanks
    };
    for (const Case& c : cases) {
        EXPECT_EQ(e.model.wordStart(c.at), c.start) << "start at " << describe(c.at);
        EXPECT_EQ(e.model.wordEnd(c.start), c.end) << "end at " << describe(c.at);
    }
    EXPECT_EQ(e.model.nextWord({0, 18}), (TextPosition{1, 2})) << "next word crosses lines";
    EXPECT_EQ(e.model.nextWord({1, 4}), (TextPosition{1, 6})) << "end of document";
}
