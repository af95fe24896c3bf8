#pragma once
// Drives real Dear ImGui frames headless for UI tests: a UI context with the OpenGL 3 renderer
// on the GL test window, input fed through ImGui's own io (mouse position and buttons, keys by
// SDL scancode as the SDL back end maps them, typed characters), and lookups that find windows
// by title and widgets by the text they show, read back from the frame's draw lists.
//
// A test says what a person did ("click File, then Save BIN") and checks the model afterwards.
// A failed ImGui assertion aborts the test binary with the name of the running test.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

namespace velloran::test {

class UiHarness {
public:
    explicit UiHarness(ImVec2 displaySize = ImVec2(1920, 1080));
    ~UiHarness();
    UiHarness(const UiHarness&) = delete;
    UiHarness& operator=(const UiHarness&) = delete;

    // What every frame draws, between NewFrame and Render.
    void setDraw(std::function<void()> draw) { draw_ = std::move(draw); }
    // What runs before each NewFrame, where the frame loop prepares the UI's input.
    void setBeforeFrame(std::function<void()> before) { beforeFrame_ = std::move(before); }

    // One whole frame: input, NewFrame, the draw function, Render and the GL draw of the UI.
    void frame();
    void frames(int count);

    // Mouse. Each call runs the frames a person's action takes (ImGui sees a press and a release
    // in different frames).
    void moveMouse(ImVec2 position);
    void click(ImVec2 position, int button = 0);
    // Press at `from`, move to `to` in `steps` frames, release.
    void drag(ImVec2 from, ImVec2 to, int steps = 10);
    void mouseDown(int button = 0);
    void mouseUp(int button = 0);

    // Keys by SDL scancode; modifiers as held keys.
    void keyDown(int scancode);
    void keyUp(int scancode);
    void pressKey(int scancode);  // down for one frame, then up
    void setModifiers(bool ctrl, bool shift, bool alt = false);
    void typeText(std::string_view text);  // one frame with the characters queued
    // Clicks the text field at `field`, selects all it holds (Ctrl+A) and types `text` over it.
    void replaceText(ImVec2 field, std::string_view text);

    // The window with this title (the part before "##" or "###" may be given alone), drawn in
    // the last frame; null when there is none.
    ImGuiWindow* window(std::string_view title) const;

    // Where `text` was drawn in the last frame: inside the window `windowTitle` and its child
    // windows and popups, or anywhere when empty. Spaces are ignored in the comparison.
    std::optional<ImRect> findText(std::string_view text, std::string_view windowTitle = {}) const;
    // findText's centre; fails the test (and returns the origin) when the text is not shown.
    ImVec2 textCentre(std::string_view text, std::string_view windowTitle = {}) const;
    void clickText(std::string_view text, std::string_view windowTitle = {});

    // The item under the mouse and the item being used, as of the last frame.
    ImGuiID hoveredId() const;
    ImGuiID activeId() const;

    ImGuiContext* context() const { return context_; }

private:
    ImGuiContext* context_ = nullptr;
    ImGuiContext* previous_ = nullptr;
    std::function<void()> draw_;
    std::function<void()> beforeFrame_;
    std::string pendingText_;
};

}  // namespace velloran::test
