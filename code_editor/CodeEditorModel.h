#pragma once

#include "code_editor/CodeLine.h"
#include "code_editor/SyntaxColorizer.h"
#include "code_editor/SyntaxLanguage.h"
#include "code_editor/TextPosition.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velloran {

// How a mouse selection grows: by character, by whole words or by whole lines.
enum class SelectionMode { ByCharacter = 0, ByWord = 1, ByLine = 2 };

// One undo step: the text it added and removed, where, and the cursor before and after.
struct EditRecord {
    std::string added;
    TextPosition addedStart;
    TextPosition addedEnd;
    std::string removed;
    TextPosition removedStart;
    TextPosition removedEnd;
    CursorState before;
    CursorState after;
};

// The keys the editor reacts to; the drawing layer translates the UI's key state into these.
enum class EditorKey {
    Up,
    Down,
    Left,
    Right,
    PageUp,
    PageDown,
    Home,
    End,
    Insert,
    Delete,
    Backspace,
    Enter,
    Tab,
    A,
    C,
    V,
    X,
    Y,
    Z,
};

struct KeyModifiers {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

// Everything of the code editor except drawing: the document of glyph lines, the cursor and
// selections, editing with unlimited undo, the keyboard and mouse rules, and incremental syntax
// colouring. It makes no UI calls, so it runs and is tested without a window; CodeEditor draws it.
//
// Index of this class:
// - settings (public fields)
// - document: setText, getText, lines
// - cursor, selections and words
// - movement
// - editing, clipboard, undo
// - input: keys and mouse gestures
// - colouring
class CodeEditorModel {
public:
    CodeEditorModel();
    virtual ~CodeEditorModel() = default;

    int tabSize = 4;         // columns per tab stop
    bool overwrite = false;  // typing replaces the character under the cursor

    // Document. Text is UTF-8 and kept one byte per glyph; "\r" is dropped on the way in.
    void setText(std::string_view text, bool scrollToTop = true);
    std::string getText() const;  // lines joined with "\n"
    std::vector<std::string> getTextLines() const;
    std::string getText(TextPosition start, TextPosition end) const;  // the text between two positions
    const std::vector<CodeLine>& lines() const { return lines_; }
    int lineCount() const { return static_cast<int>(lines_.size()); }
    bool textChanged() const { return textChanged_; }  // set by every change of the text

    // Columns and positions.
    int charIndex(TextPosition position) const;          // glyph index the position points at
    int charColumn(int line, int index) const;           // visual column of a glyph index
    int lineMaxColumn(int line) const;                   // column after the line's last character
    TextPosition sanitize(TextPosition position) const;  // clamped into the document

    // Cursor and selection.
    TextPosition getCursorPosition() const { return sanitize(state_.cursor); }
    void setCursorPosition(TextPosition position);
    void setSelection(TextPosition start, TextPosition end, SelectionMode mode = SelectionMode::ByCharacter);
    void selectAll();
    bool hasSelection() const { return state_.selectionEnd > state_.selectionStart; }
    TextPosition selectionStart() const { return state_.selectionStart; }
    TextPosition selectionEnd() const { return state_.selectionEnd; }
    std::string getSelectedText() const;
    const CursorState& cursorState() const { return state_; }
    SelectionMode selectionMode() const { return selectionMode_; }
    bool cursorPositionChanged() const { return cursorPositionChanged_; }

    // Words: runs of glyphs with one colour slot, split at whitespace.
    TextPosition wordStart(TextPosition from) const;
    TextPosition wordEnd(TextPosition from) const;
    TextPosition nextWord(TextPosition from) const;
    bool isOnWordBoundary(TextPosition at) const;
    std::string wordAt(TextPosition at) const;  // text from wordStart to wordEnd

    // Movement; with `select` the selection follows the cursor.
    void moveUp(int amount = 1, bool select = false);
    void moveDown(int amount = 1, bool select = false);
    void moveLeft(int amount = 1, bool select = false, bool wordMode = false);
    void moveRight(int amount = 1, bool select = false, bool wordMode = false);
    void moveTop(bool select = false);
    void moveBottom(bool select = false);
    void moveHome(bool select = false);
    void moveEnd(bool select = false);

    // Editing. Each change is one undo record.
    void enterCharacter(char32_t codeUnit, bool shift);  // typed character, Enter or (Shift+)Tab
    void backspace();
    void deleteForward();
    void copy();
    void cut();
    void paste();

    bool canUndo() const { return undoIndex_ > 0; }
    bool canRedo() const { return undoIndex_ < static_cast<int>(undoList_.size()); }
    void undo(int steps = 1);
    void redo(int steps = 1);
    int undoIndex() const { return undoIndex_; }
    const std::vector<EditRecord>& undoRecords() const { return undoList_; }

    // The clipboard used by copy, cut and paste. By default a private in-memory text; the
    // drawing layer connects the UI's clipboard.
    void setClipboard(std::function<std::string()> get, std::function<void(const std::string&)> set);

    // Input. Keys go through the editor's key table (the first matching row acts); `pageSize` is
    // the number of lines that fit in the view. Returns true when a row matched.
    bool handleKey(EditorKey key, KeyModifiers modifiers, int pageSize);
    // A left click at a text position; a double click comes with `doubleClick`, a third click
    // within `doubleClickTime` seconds of it selects the line.
    void clickAt(TextPosition position, bool doubleClick, bool ctrl, double nowSeconds, double doubleClickTime);
    void dragTo(TextPosition position);  // mouse moved with the left button held

    // Colouring.
    void setLanguage(const SyntaxLanguage& language);
    const SyntaxLanguage& language() const { return language_; }
    void colorizeStep();                     // one bounded step, called once per frame
    void recolor(int firstLine, int count);  // schedules lines for colouring
    bool colorizePending() const { return checkComments_ || colorRangeMin_ < colorRangeMax_; }
    int colorRangeMin() const { return colorRangeMin_; }
    int colorRangeMax() const { return colorRangeMax_; }
    static constexpr int LinesPerStepWithTokenizer = 10000;
    static constexpr int LinesPerStepWithRules = 10;

    // Error markers: a message per line (0-based), drawn as a marked line with the message as
    // its tooltip. They stay on their line numbers until replaced, as a build reports them.
    using ErrorMarkers = std::map<int, std::string>;
    void setErrorMarkers(ErrorMarkers markers) { errorMarkers_ = std::move(markers); }
    const ErrorMarkers& errorMarkers() const { return errorMarkers_; }

protected:
    // Asks the drawing layer to bring the cursor into view on its next frame.
    void ensureCursorVisible() { scrollToCursor_ = true; }

    bool textChanged_ = false;
    bool cursorPositionChanged_ = false;
    bool scrollToCursor_ = false;
    bool scrollToTop_ = false;

private:
    TextPosition snapped(TextPosition position) const;
    void collapseSelectionTo(TextPosition position);
    void applyMove(TextPosition oldCursor, TextPosition newCursor, bool select, SelectionMode mode);

    // Low-level text changes; every change of a line's bytes goes through these.
    void insertText(TextPosition& where, std::string_view text);
    void deleteRange(TextPosition start, TextPosition end);
    void markScanDirty(int line);
    void insertLines(int at, std::vector<CodeLine>&& newLines);
    void eraseLines(int first, int last);

    void indentSelectedLines(bool unindent);
    // Deletes the selection, noting what it held in `record`, and leaves the cursor at its start.
    void removeSelectionInto(EditRecord& record);
    void deleteSelectionAsEdit();
    void commitEdit(EditRecord record, int recolorFirst, int recolorCount);
    void scanComments();

    std::vector<CodeLine> lines_;
    CursorState state_;
    std::vector<EditRecord> undoList_;
    int undoIndex_ = 0;

    SelectionMode selectionMode_ = SelectionMode::ByCharacter;
    TextPosition interactiveStart_;
    TextPosition interactiveEnd_;
    double lastClick_ = -1.0;

    std::function<std::string()> clipboardGet_;
    std::function<void(const std::string&)> clipboardSet_;

    SyntaxLanguage language_;
    std::vector<CompiledTokenRule> tokenRules_;
    bool checkComments_ = true;
    int colorRangeMin_ = 0;
    int colorRangeMax_ = 0;
    // The comment scan resumes at scanFrom_ and may stop once no line is left unscanned and a
    // line ends in the same state as before.
    int scanFrom_ = 0;
    int unscannedLines_ = 0;
    std::string colorScratch_;
    ErrorMarkers errorMarkers_;
};

}  // namespace velloran
