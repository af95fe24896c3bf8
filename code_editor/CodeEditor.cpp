/*
 * Shows the code editor as an ImGui child window and turns ImGui's keyboard and mouse state into
 * editing calls. Each render measures the font and gutter, takes input, advances the colouring,
 * draws the visible lines, and last applies scroll requests. Mouse mapping and drawing share the
 * sizes and the origin measured at the start of the frame, so measuring must stay first.
 * Horizontal positions are pixels from the start of the text, and the gutter's width is added only
 * when going to or from the screen.
 */
#include "code_editor/CodeEditor.h"

#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

namespace velloran {

namespace {

// Uses the steady clock, so a change of the system time cannot upset the cursor's blinking. Only
// differences between two results mean anything.
uint64_t nowMilliseconds() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

constexpr uint32_t TabArrowColor = 0x90909090;
constexpr uint32_t SpaceDotColor = 0x80808080;
// Times since blinkStart_: the cursor is hidden up to 400 ms, then drawn until the first frame
// past 800 ms, which draws it once more and restarts the cycle.
constexpr uint64_t CursorHiddenMs = 400;
constexpr uint64_t CursorBlinkCycleMs = 800;

// The UI keys the editor listens to, in the order of its key table.
struct KeyBinding {
    ImGuiKey uiKey;
    EditorKey key;
};
// The order matters: handleKeyboard stops at the first pressed key that the editor handles, so an
// earlier entry wins over a later one pressed in the same frame.
constexpr KeyBinding KeyBindings[] = {
    {ImGuiKey_Z, EditorKey::Z},
    {ImGuiKey_Backspace, EditorKey::Backspace},
    {ImGuiKey_Y, EditorKey::Y},
    {ImGuiKey_UpArrow, EditorKey::Up},
    {ImGuiKey_DownArrow, EditorKey::Down},
    {ImGuiKey_LeftArrow, EditorKey::Left},
    {ImGuiKey_RightArrow, EditorKey::Right},
    {ImGuiKey_PageUp, EditorKey::PageUp},
    {ImGuiKey_PageDown, EditorKey::PageDown},
    {ImGuiKey_Home, EditorKey::Home},
    {ImGuiKey_End, EditorKey::End},
    {ImGuiKey_Delete, EditorKey::Delete},
    {ImGuiKey_Insert, EditorKey::Insert},
    {ImGuiKey_C, EditorKey::C},
    {ImGuiKey_V, EditorKey::V},
    {ImGuiKey_X, EditorKey::X},
    {ImGuiKey_A, EditorKey::A},
    {ImGuiKey_Enter, EditorKey::Enter},
    {ImGuiKey_KeyPadEnter, EditorKey::Enter},
    {ImGuiKey_Tab, EditorKey::Tab},
};

// Ctrl and Alt as the editor means them: with macOS behaviour Super acts as Ctrl and Ctrl as Alt.
KeyModifiers currentModifiers() {
    const ImGuiIO& io = ImGui::GetIO();
    if (io.ConfigMacOSXBehaviors) return {io.KeySuper, io.KeyShift, io.KeyCtrl};
    return {io.KeyCtrl, io.KeyShift, io.KeyAlt};
}

}  // namespace

CodeEditor::CodeEditor() : blinkStart_(nowMilliseconds()) {
    setClipboard(
        [] {
            // ImGui may return null here, for example when the clipboard holds no text, and a
            // std::string must not be built from null.
            const char* text = ImGui::GetClipboardText();
            return std::string(text ? text : "");
        },
        [](const std::string& text) { ImGui::SetClipboardText(text.c_str()); });
}

void CodeEditor::render(const char* title, const ImVec2& size, bool border) {
    // Taken before input is handled, so it tells a request made since the last frame from one
    // caused by this frame's keys or mouse. Only the former takes the focus below.
    const bool scrollRequestedBetweenFrames = scrollToCursor_;
    textChanged_ = false;
    cursorPositionChanged_ = false;

    ImGui::PushStyleColor(ImGuiCol_ChildBg, paletteColor(livePalette_, ColorSlot::BackgroundFill));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
    ImGui::BeginChild(
        title, size, border,
        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_AlwaysHorizontalScrollbar);

    // Measure before input, which maps mouse positions and page sizes through these sizes.
    charAdvance_ =
        ImVec2(ImGui::CalcTextSize("#").x, std::max(1.0f, ImGui::GetTextLineHeightWithSpacing() * lineSpacing));
    spaceWidth_ = ImGui::CalcTextSize(" ").x;
    // Scaled from the unscaled base on each frame; scaling the previous result instead would fade
    // the colours further every time.
    livePalette_ = withAlphaScaled(paletteBase_, ImGui::GetStyle().Alpha);
    char lineNumberText[32];
    std::snprintf(lineNumberText, sizeof lineNumberText, " %d ", lineCount());
    // The gutter is as wide as the last line's number, so going from 99 to 100 lines moves the
    // text one digit to the right.
    textStart_ = static_cast<float>(leftMargin) + ImGui::CalcTextSize(lineNumberText).x;
    // ImGui's cursor position already includes the scroll offset. Lines and mouse positions are
    // therefore measured from this point without adding the scroll again.
    contentOrigin_ = ImGui::GetCursorScreenPos();

    handleKeyboard();
    handleMouse();
    colorizeStep();

    if (scrollToTop_) {
        scrollToTop_ = false;
        ImGui::SetScrollY(0.0f);
    }

    ImDrawList* drawList = ImGui::GetWindowDrawList();
    const float scrollY = ImGui::GetScrollY();
    const int firstLine = std::max(0, static_cast<int>(std::floor(scrollY / charAdvance_.y)));
    const int lastLine =
        std::min(lineCount() - 1, static_cast<int>(std::floor((scrollY + ImGui::GetWindowHeight()) / charAdvance_.y)));
    float longestLine = 0.0f;
    for (int line = firstLine; line <= lastLine; ++line) drawLine(line, drawList, longestLine);

    showDeclarationTooltip();

    // Draw list calls reserve no space, so this item gives the child its scroll range. The height
    // covers the whole text, but the width only the lines drawn in this frame.
    ImGui::Dummy(ImVec2(2.0f + std::max(textStart_, textStart_ + longestLine),
                        static_cast<float>(lineCount()) * charAdvance_.y));

    if (scrollToCursor_) {
        scrollCursorIntoView();
        if (scrollRequestedBetweenFrames) ImGui::SetWindowFocus();
        scrollToCursor_ = false;
    }

    // ImGui wants EndChild whatever BeginChild returned, and both pops must match the pushes at
    // the top.
    ImGui::EndChild();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
}

// Handles special keys through the table first, then the characters typed, and does nothing unless
// this window has the focus.
void CodeEditor::handleKeyboard() {
    if (!ImGui::IsWindowFocused()) return;
    ImGuiIO& io = ImGui::GetIO();
    ImGui::CaptureKeyboardFromApp(true);
    // Tells the platform side that text is being typed, as ImGui's own input fields do. It holds
    // for one frame, so it is set again on each.
    ImGui::GetCurrentContext()->WantTextInputNextFrame = 1;

    const KeyModifiers modifiers = currentModifiers();
    // Lines moved by a page key, with 20 pixels held back: a window 420 high with rows of 20 gives
    // 20 lines.
    const int pageSize = static_cast<int>(std::floor((ImGui::GetWindowHeight() - 20.0f) / charAdvance_.y));
    for (const KeyBinding& binding : KeyBindings) {
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(binding.uiKey)) && handleKey(binding.key, modifiers, pageSize))
            break;
    }

    // Control characters other than the line feed are dropped. Tab has its own entry in the key
    // table and would otherwise be able to arrive twice.
    for (const ImWchar c : io.InputQueueCharacters)
        if (c >= 32 || c == '\n') enterCharacter(c, io.KeyShift);
    // Emptied so that a widget drawn later in the same frame does not receive the same characters.
    io.InputQueueCharacters.resize(0);
}

void CodeEditor::handleMouse() {
    if (!ImGui::IsWindowHovered()) return;
    ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);
    const KeyModifiers modifiers = currentModifiers();
    if (modifiers.shift || modifiers.alt) return;

    const ImGuiIO& io = ImGui::GetIO();
    const bool doubleClick = ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    if (doubleClick || ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        clickAt(screenToText(ImGui::GetMousePos()), doubleClick, modifiers.ctrl, ImGui::GetTime(),
                io.MouseDoubleClickTime);
    } else if (ImGui::IsMouseDragging(ImGuiMouseButton_Left) && ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        ImGui::CaptureMouseFromApp(true);
        dragTo(screenToText(ImGui::GetMousePos()));
    }
}

// Returns the first tab stop to the right of x. With tabs 32 pixels wide, 0 gives 32 and 32 gives
// 64. The added pixel makes 31.5 give 64 as well, so rounding just short of a stop does not
// produce a sliver of a tab.
float CodeEditor::nextTabStop(float x) const {
    const float tabWidth = static_cast<float>(std::max(1, tabSize)) * spaceWidth_;
    return (std::floor((x + 1.0f) / tabWidth) + 1.0f) * tabWidth;
}

// A glyph holds one byte, so the bytes of a UTF-8 character are joined before measuring. The index
// must be at its first byte; a sequence cut off by the end of the line is measured as far as it
// goes.
float CodeEditor::charWidth(const std::vector<CodeGlyph>& glyphs, int index) const {
    char bytes[8];
    const int length = std::min(utf8CharLength(glyphs[index].ch), static_cast<int>(glyphs.size()) - index);
    for (int k = 0; k < length; ++k) bytes[k] = glyphs[index + k].ch;
    return ImGui::CalcTextSize(bytes, bytes + length).x;
}

// Adds up widths character by character, because tabs and wide characters rule out multiplying the
// column by a fixed advance. The result excludes the gutter.
float CodeEditor::textDistanceToLineStart(TextPosition position) const {
    position = sanitize(position);
    const auto& glyphs = lines()[position.line].glyphs;
    const int end = charIndex(position);
    float x = 0.0f;
    for (int i = 0; i < end; i += utf8CharLength(glyphs[i].ch))
        x = glyphs[i].ch == '\t' ? nextTabStop(x) : x + charWidth(glyphs, i);
    return x;
}

TextPosition CodeEditor::screenToText(const ImVec2& screen) const {
    const float localY = screen.y - contentOrigin_.y;
    const int line = std::max(0, static_cast<int>(std::floor(localY / charAdvance_.y)));
    // Below the last line there are no glyphs to walk, so the position goes to sanitize before the
    // line is used as an index.
    if (line >= lineCount()) return sanitize({line, 0});
    const float localX = screen.x - contentOrigin_.x - textStart_;
    const auto& glyphs = lines()[line].glyphs;
    const int count = static_cast<int>(glyphs.size());
    const int tab = std::max(1, tabSize);
    float x = 0.0f;
    int column = 0;
    // The column stops before the first character whose middle lies right of the mouse.
    for (int i = 0; i < count; i += utf8CharLength(glyphs[i].ch)) {
        const bool isTab = glyphs[i].ch == '\t';
        const float next = isTab ? nextTabStop(x) : x + charWidth(glyphs, i);
        // With characters 8 pixels wide, a mouse at 11 passes the first middle at 4 but not the
        // second at 12, giving column 1; at 13 it gives column 2.
        if (localX < (x + next) * 0.5f) break;
        x = next;
        // A tab moves the column to the next multiple of the tab size: with a size of 4, column 5
        // becomes 8.
        column = isTab ? (column / tab) * tab + tab : column + 1;
    }
    return sanitize({line, column});
}

// Paints in layers, each over the one before: error marker, selection, line number, current line,
// cursor, then the text. Moving a fill further down would cover what is under it. Raises
// longestLine to this line's width if it is wider.
void CodeEditor::drawLine(int line, ImDrawList* drawList, float& longestLine) {
    const auto& glyphs = lines()[line].glyphs;
    const int count = static_cast<int>(glyphs.size());
    const float fontSize = ImGui::GetFontSize();
    const ImVec2 lineStart(contentOrigin_.x, contentOrigin_.y + static_cast<float>(line) * charAdvance_.y);
    const float textX = lineStart.x + textStart_;
    const float lineBottom = lineStart.y + charAdvance_.y;
    const int maxColumn = lineMaxColumn(line);
    const float lineEndX = textDistanceToLineStart({line, maxColumn});

    const auto marker = errorMarkers().find(line);
    if (marker != errorMarkers().end()) {
        // Adding the scroll cancels the shift in the origin, so the bar spans the visible window
        // however far the text is scrolled sideways.
        const float left = lineStart.x + ImGui::GetScrollX();
        const ImVec2 from(left, lineStart.y);
        const ImVec2 to(left + ImGui::GetWindowWidth(), lineBottom);
        drawList->AddRectFilled(from, to, paletteColor(livePalette_, ColorSlot::ErrorMarkerFill));
        if (ImGui::IsWindowHovered() && ImGui::IsMouseHoveringRect(from, to)) {
            ImGui::BeginTooltip();
            ImGui::TextUnformatted(marker->second.c_str());
            ImGui::EndTooltip();
        }
    }

    const TextPosition selStart = selectionStart();
    const TextPosition selEnd = selectionEnd();
    const TextPosition thisLineStart{line, 0};
    const TextPosition thisLineEnd{line, maxColumn};
    if (selStart <= thisLineEnd && selEnd > thisLineStart) {
        const float from = selStart > thisLineStart ? textDistanceToLineStart(selStart) : 0.0f;
        float to = selEnd < thisLineEnd ? textDistanceToLineStart(selEnd) : lineEndX;
        if (selEnd.line > line) to += charAdvance_.x;  // the line break is selected too
        if (from < to)
            drawList->AddRectFilled(ImVec2(textX + from, lineStart.y), ImVec2(textX + to, lineBottom),
                                    paletteColor(livePalette_, ColorSlot::SelectionFill));
    }

    char number[32];
    std::snprintf(number, sizeof number, "%d  ", line + 1);
    // Right-aligns the number against the text; its two trailing spaces form the gap.
    const float numberWidth = ImGui::CalcTextSize(number).x;
    drawList->AddText(ImVec2(textX - numberWidth, lineStart.y), paletteColor(livePalette_, ColorSlot::LineNumberText),
                      number);

    const TextPosition cursor = getCursorPosition();
    if (cursor.line == line) {
        const bool focused = ImGui::IsWindowFocused();
        // Left out while text is selected, since this fill would be painted over the selection.
        if (!hasSelection()) {
            const float left = lineStart.x + ImGui::GetScrollX();
            const ImVec2 from(left, lineStart.y);
            const ImVec2 to(left + ImGui::GetWindowWidth(), lineBottom);
            drawList->AddRectFilled(
                from, to,
                paletteColor(livePalette_, focused ? ColorSlot::CurrentLineFill : ColorSlot::CurrentLineFillUnfocused));
            drawList->AddRect(from, to, paletteColor(livePalette_, ColorSlot::CurrentLineEdge), 0.0f, 0, 1.0f);
        }
        const uint64_t now = nowMilliseconds();
        const uint64_t elapsed = now - blinkStart_;
        if (focused && elapsed > CursorHiddenMs) {
            const float x = textDistanceToLineStart(cursor);
            float width = 1.0f;
            // In overwrite mode the cursor covers the character it will replace. At the end of the
            // line there is none, so it stays one pixel wide.
            const int index = charIndex(cursor);
            if (overwrite && index < count)
                width = glyphs[index].ch == '\t' ? nextTabStop(x) - x : charWidth(glyphs, index);
            drawList->AddRectFilled(ImVec2(textX + x, lineStart.y), ImVec2(textX + x + width, lineBottom),
                                    paletteColor(livePalette_, ColorSlot::CursorFill));
            if (elapsed > CursorBlinkCycleMs) blinkStart_ = now;
        }
    }

    // Runs of equally coloured glyphs are drawn as one text; blanks end a run and draw markers.
    std::string run;
    uint32_t runColor = 0;
    float runX = 0.0f;
    float x = 0.0f;
    // Must run before a new run starts or a blank is drawn, because runX and runColor describe
    // only the run collected so far.
    auto flush = [&] {
        if (run.empty()) return;
        drawList->AddText(ImVec2(textX + runX, lineStart.y), runColor, run.data(), run.data() + run.size());
        run.clear();
    };
    const float middleY = lineStart.y + fontSize * 0.5f;
    for (int i = 0; i < count;) {
        const CodeGlyph& glyph = glyphs[i];
        if (glyph.ch == '\t') {
            flush();
            // Uses the same tab stops as textDistanceToLineStart; if the two differed, the cursor
            // and the selection would drift away from the text.
            const float stop = nextTabStop(x);
            const float arrowSize = fontSize * 0.2f;
            const ImVec2 tip(textX + stop - 1.0f, middleY);
            drawList->AddLine(ImVec2(textX + x + 1.0f, middleY), tip, TabArrowColor, 1.0f);
            drawList->AddLine(ImVec2(tip.x - arrowSize, middleY - arrowSize), tip, TabArrowColor, 1.0f);
            drawList->AddLine(ImVec2(tip.x - arrowSize, middleY + arrowSize), tip, TabArrowColor, 1.0f);
            x = stop;
            ++i;
            continue;
        }
        if (glyph.ch == ' ') {
            flush();
            drawList->AddCircleFilled(ImVec2(textX + x + spaceWidth_ * 0.5f, middleY), 1.5f, SpaceDotColor, 4);
            x += spaceWidth_;
            ++i;
            continue;
        }
        const uint32_t color = glyphColor(glyph, livePalette_);
        // The test for an empty run matters after a blank: the colour may be unchanged, but the
        // new run needs its own start position.
        if (run.empty() || color != runColor) {
            flush();
            runColor = color;
            runX = x;
        }
        const int length = std::min(utf8CharLength(glyph.ch), count - i);
        x += charWidth(glyphs, i);
        for (int k = 0; k < length; ++k) run += glyphs[i + k].ch;
        i += length;
    }
    // Draws the run still open when the line does not end in a blank.
    flush();
    longestLine = std::max(longestLine, lineEndX);
}

void CodeEditor::showDeclarationTooltip() {
    if (!ImGui::IsWindowHovered() || !ImGui::IsMousePosValid()) return;
    std::string word = wordAt(screenToText(ImGui::GetMousePos()));
    while (!word.empty() && (word.back() == ' ' || word.back() == '\t')) word.pop_back();
    if (word.empty()) return;
    // For such languages the word is looked up in upper case, so their tables must hold upper-case
    // keys to be found. Only ASCII letters are changed.
    if (!language().caseSensitive)
        for (char& c : word)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // The first table with the word wins, so a known identifier hides a preprocessor one of the
    // same name.
    const WordDeclarations* tables[] = {&language().knownIdentifiers, &language().preprocIdentifiers};
    for (const WordDeclarations* table : tables) {
        const auto found = table->find(word);
        if (found == table->end()) continue;
        ImGui::BeginTooltip();
        ImGui::TextUnformatted(found->second.c_str());
        ImGui::EndTooltip();
        return;
    }
}

void CodeEditor::scrollCursorIntoView() {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float scrollX = ImGui::GetScrollX();
    const float scrollY = ImGui::GetScrollY();
    const float height = ImGui::GetWindowHeight() - style.ScrollbarSize;
    // The vertical scrollbar takes width only when there is something to scroll. The horizontal
    // one is always shown, so the height above always gives up its space.
    const float width = ImGui::GetWindowWidth() - (ImGui::GetScrollMaxY() > 0.0f ? style.ScrollbarSize : 0.0f);
    const int firstVisible = static_cast<int>(std::floor(scrollY / charAdvance_.y));
    const int lastVisible = static_cast<int>(std::floor((scrollY + height) / charAdvance_.y));
    const TextPosition cursor = getCursorPosition();

    if (cursor.line < firstVisible + 1)
        ImGui::SetScrollY(std::max(0.0f, static_cast<float>(cursor.line - 1) * charAdvance_.y));
    else if (cursor.line > lastVisible - 4)
        ImGui::SetScrollY(std::max(0.0f, static_cast<float>(cursor.line + 5) * charAdvance_.y - height));

    // Keep four character advances between the cursor and the left and right edges.
    const float x = textStart_ + textDistanceToLineStart(cursor);
    const float margin = 4.0f * charAdvance_.x;
    // Near the start of a line the view goes all the way back to 0, so that the line numbers come
    // into sight again.
    if (x - margin < scrollX) ImGui::SetScrollX(x - margin <= textStart_ ? 0.0f : x - margin);
    else if (x + margin > scrollX + width) ImGui::SetScrollX(x + margin - width);
}

}  // namespace velloran
