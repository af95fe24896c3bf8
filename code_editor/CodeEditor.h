#pragma once

#include "code_editor/CodeEditorModel.h"
#include "code_editor/Palette.h"

#include <imgui.h>

#include <cstdint>

namespace velloran {

// The code editor widget: draws a CodeEditorModel inside a child region of the current UI window
// and feeds it the UI's keyboard, mouse and clipboard. Everything that is not drawing or input
// translation lives in the model.
//
// Each frame the owner calls render() and then reads textChanged().
class CodeEditor : public CodeEditorModel {
public:
    CodeEditor();

    float lineSpacing = 1.0f;  // factor on the UI's text line height
    int leftMargin = 10;       // pixels left of the line numbers

    // Draws one frame and handles this frame's input while the editor's window has focus.
    void render(const char* title, const ImVec2& size = ImVec2(), bool border = false);

    void setPalette(const Palette& palette) { paletteBase_ = palette; }
    const Palette& palette() const { return paletteBase_; }

    float textStart() const { return textStart_; }       // x of the text from the child's left edge
    ImVec2 charAdvance() const { return charAdvance_; }  // width of "#" and the line height

private:
    void handleKeyboard();
    void handleMouse();
    void drawLine(int line, ImDrawList* drawList, float& longestLine);
    void showDeclarationTooltip();
    void scrollCursorIntoView();

    TextPosition screenToText(const ImVec2& screen) const;
    float textDistanceToLineStart(TextPosition position) const;  // x of a position from textStart
    float charWidth(const std::vector<CodeGlyph>& glyphs, int index) const;
    float nextTabStop(float x) const;

    Palette paletteBase_ = DarkPalette;
    Palette livePalette_ = DarkPalette;  // paletteBase_ with the UI's global alpha, per frame
    float textStart_ = 20.0f;
    ImVec2 charAdvance_{7.0f, 13.0f};  // width of "#", line height
    float spaceWidth_ = 7.0f;
    ImVec2 contentOrigin_;     // screen position of line 0, column 0 minus textStart_
    uint64_t blinkStart_ = 0;  // milliseconds
};

}  // namespace velloran
