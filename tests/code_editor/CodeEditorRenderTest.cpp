// Drives the editor through real UI frames: the UI library runs with its OpenGL renderer on the
// test window, and input is fed through its IO structure as a platform back end would.
#include "code_editor/CodeEditor.h"
#include "tests/support/GlTest.h"

#include <GL/glew.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <backends/imgui_impl_opengl3.h>

#include <functional>
#include <string>

using namespace velloran;
using namespace velloran::test;

namespace {

constexpr float Width = 640.0f;
constexpr float Height = 360.0f;

class EditorFrames : public ::testing::Test {
protected:
    void SetUp() override {
        IMGUI_CHECKVERSION();
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(Width, Height);
        for (int key = 0; key < ImGuiKey_COUNT; ++key) io.KeyMap[key] = key;
        ASSERT_TRUE(ImGui_ImplOpenGL3_Init("#version 150"));
        editor.setLanguage(SyntaxLanguage::CppLanguage());
        std::string text;
        for (int i = 0; i < 200; ++i) text += "\tfloat v" + std::to_string(i) + " = abs(sin(beat)) * 2.0; // line\n";
        editor.setText(text);
    }

    void TearDown() override {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui::DestroyContext();
    }

    // One UI frame with the editor filling a window; `input` changes the IO state first.
    void frame(const std::function<void(ImGuiIO&)>& input = {}, float seconds = 1.0f / 60.0f) {
        ImGuiIO& io = ImGui::GetIO();
        io.DeltaTime = seconds;
        if (input) input(io);
        ImGui_ImplOpenGL3_NewFrame();
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(Width, Height));
        ImGui::Begin("Shader", nullptr, ImGuiWindowFlags_NoDecoration);
        const ImGuiContext& g = *ImGui::GetCurrentContext();
        const int windows = g.CurrentWindowStack.Size;
        const int colors = g.ColorStack.Size;
        const int styleVars = g.StyleVarStack.Size;
        editor.render("TextEditor");
        EXPECT_EQ(g.CurrentWindowStack.Size, windows);
        EXPECT_EQ(g.ColorStack.Size, colors);
        EXPECT_EQ(g.StyleVarStack.Size, styleVars);
        ImGui::End();
        ImGui::Render();
        glViewport(0, 0, static_cast<int>(Width), static_cast<int>(Height));
        glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // Lets time pass, so that the next click is not taken as part of a double or triple click.
    void pause() { frame({}, 1.0f); }

    void pressKey(ImGuiKey key, bool ctrl = false, bool shift = false) {
        frame([&](ImGuiIO& io) {
            io.KeyCtrl = ctrl;
            io.KeyShift = shift;
            io.KeysDown[key] = true;
        });
        frame([&](ImGuiIO& io) {
            io.KeysDown[key] = false;
            io.KeyCtrl = io.KeyShift = false;
        });
    }

    void mouseButton(ImVec2 at, bool down) {
        frame([&](ImGuiIO& io) {
            io.MousePos = at;
            io.MouseDown[0] = down;
        });
    }

    void click(ImVec2 at) {
        mouseButton(at, true);
        mouseButton(at, false);
    }

    // Screen point of a text position, from the layout the editor used in the last frame.
    ImVec2 screenPoint(int line, int column) const {
        const ImVec2 advance = editor.charAdvance();
        const ImVec2 origin = ImGui::GetStyle().WindowPadding;
        return ImVec2(origin.x + editor.textStart() + (column + 0.5f) * advance.x,
                      origin.y + (line + 0.5f) * advance.y);
    }

    CodeEditor editor;
};

}  // namespace

TEST_F(EditorFrames, TypesSelectsScrollsAndDraws) {
    frame();
    EXPECT_FALSE(editor.colorizePending()) << "the tokenizer colours 200 lines in one frame";
    EXPECT_EQ(editor.lines()[0].glyphs[1].colorSlot, ColorSlot::KeywordText);

    // The empty right half of the editor shows the palette's background.
    frame();
    EXPECT_TRUE(colourNear(readPixel(560, 60), {0x10, 0x10, 0x10, 0xFF}, 4));

    // A click focuses the editor and places the cursor; typed characters arrive through the queue.
    click(screenPoint(1, 4));  // after the tab and before "float" (the tab spans four columns)
    EXPECT_EQ(editor.getCursorPosition(), (TextPosition{1, 4}));
    frame([](ImGuiIO& io) {
        io.AddInputCharacter('x');
        io.AddInputCharacter(0xE9);
    });
    EXPECT_TRUE(editor.textChanged());
    EXPECT_EQ(editor.getTextLines()[1].substr(0, 4), "\tx\xC3\xA9");
    frame();
    EXPECT_FALSE(editor.textChanged()) << "each frame starts unchanged";

    pressKey(ImGuiKey_Enter);
    EXPECT_EQ(editor.getTextLines()[2].substr(0, 6), "\tfloat") << "Enter keeps the indentation";
    pressKey(ImGuiKey_Z, true);
    pressKey(ImGuiKey_Z, true);
    pressKey(ImGuiKey_Z, true);
    EXPECT_EQ(editor.getTextLines()[1].substr(0, 6), "\tfloat");

    // Dragging selects from the press to the release point.
    pause();
    mouseButton(screenPoint(3, 5), true);
    for (int column = 6; column <= 12; ++column) mouseButton(screenPoint(3, column), true);
    mouseButton(screenPoint(3, 12), false);
    EXPECT_EQ(editor.getSelectedText(), "loat v3");

    // Double click on "abs" selects the word; the draw shows selection, tooltip and markers.
    pause();
    click(screenPoint(5, 16));
    click(screenPoint(5, 16));
    EXPECT_EQ(editor.getSelectedText(), "abs");
    frame([&](ImGuiIO& io) { io.MousePos = screenPoint(5, 15); });

    // Ctrl+End takes the cursor to the last line and the view follows it.
    pressKey(ImGuiKey_End, true);
    frame();
    pause();
    click(screenPoint(0, 0));
    EXPECT_GT(editor.getCursorPosition().line, 150) << "the top of the view shows the end of the text";

    // The clipboard is the UI's.
    pressKey(ImGuiKey_A, true);
    pressKey(ImGuiKey_C, true);
    EXPECT_EQ(std::string(ImGui::GetClipboardText()), editor.getText());

    for (const Palette& palette : {LightPalette, RetroBluePalette}) {
        editor.setPalette(palette);
        frame();
        frame();
    }
    EXPECT_TRUE(colourNear(readPixel(560, 60), {0x00, 0x00, 0x80, 0xFF}, 4)) << "retro blue background";
}
