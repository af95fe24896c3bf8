/*
 * Runs Dear ImGui frames from simulated input and finds widgets again by reading their text out of
 * the draw lists. Input methods write into the context's io and then mostly run a frame, because
 * ImGui looks at its input in NewFrame; setModifiers only changes state for the next frame.
 * Lookups read what the latest frame left behind, so at least one frame must have drawn the text
 * before findText, textCentre or clickText can see it. A GL context must be current for the
 * harness's whole life, since its constructor, frames and destructor all call GL.
 */
#include "tests/support/UiHarness.h"

#include <GL/glew.h>
#include <SDL_scancode.h>
#include <backends/imgui_impl_opengl3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace velloran::test {

namespace {

// ImGui's assertions abort; say which test was running before the process goes.
void reportAbort(int) {
    // An abort between tests has no current test, so both names need a fallback.
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const char* name = test ? test->name() : "(no test)";
    const char* suite = test ? test->test_suite_name() : "";
    std::fprintf(stderr, "\nUI test %s.%s aborted (a failed Dear ImGui assertion?)\n", suite, name);
    std::fflush(stderr);
    // The default action is restored first, so the abort below ends the process and does not come
    // back into this handler.
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

// The same key map as ImGui's SDL back end, so code that reads keys by scancode works alike.
void mapKeys(ImGuiIO& io) {
    const std::pair<ImGuiKey, int> keys[] = {
        {ImGuiKey_Tab, SDL_SCANCODE_TAB},
        {ImGuiKey_LeftArrow, SDL_SCANCODE_LEFT},
        {ImGuiKey_RightArrow, SDL_SCANCODE_RIGHT},
        {ImGuiKey_UpArrow, SDL_SCANCODE_UP},
        {ImGuiKey_DownArrow, SDL_SCANCODE_DOWN},
        {ImGuiKey_PageUp, SDL_SCANCODE_PAGEUP},
        {ImGuiKey_PageDown, SDL_SCANCODE_PAGEDOWN},
        {ImGuiKey_Home, SDL_SCANCODE_HOME},
        {ImGuiKey_End, SDL_SCANCODE_END},
        {ImGuiKey_Insert, SDL_SCANCODE_INSERT},
        {ImGuiKey_Delete, SDL_SCANCODE_DELETE},
        {ImGuiKey_Backspace, SDL_SCANCODE_BACKSPACE},
        {ImGuiKey_Space, SDL_SCANCODE_SPACE},
        {ImGuiKey_Enter, SDL_SCANCODE_RETURN},
        {ImGuiKey_Escape, SDL_SCANCODE_ESCAPE},
        {ImGuiKey_KeyPadEnter, SDL_SCANCODE_KP_ENTER},
        {ImGuiKey_A, SDL_SCANCODE_A},
        {ImGuiKey_C, SDL_SCANCODE_C},
        {ImGuiKey_V, SDL_SCANCODE_V},
        {ImGuiKey_X, SDL_SCANCODE_X},
        {ImGuiKey_Y, SDL_SCANCODE_Y},
        {ImGuiKey_Z, SDL_SCANCODE_Z},
    };
    // KeyMap holds indices into KeysDown. Storing scancodes here is what lets keyDown and keyUp
    // index KeysDown by scancode.
    for (const auto& [key, scancode] : keys) io.KeyMap[key] = scancode;
}

std::string withoutSpaces(std::string_view text) {
    std::string result;
    for (char c : text)
        if (c != ' ') result += c;
    return result;
}

// The visible glyphs of one draw list, grouped into runs of text on one line.
struct TextRun {
    // One byte is kept for each box in `glyphs`, so an index into the text is also an index into
    // the boxes.
    std::string text;  // without spaces: blank glyphs draw nothing
    std::vector<ImRect> glyphs;
};

// Recovers text from geometry: a glyph's quad carries the glyph's corners in the font atlas as
// texture coordinates, so looking those up tells which character was drawn.
std::vector<TextRun> textRuns(const ImDrawList& list, const ImFont& font) {
    // Glyphs are keyed by their top-left atlas corner, and the opposite corner then settles which
    // one matches. The pointers lead into `font.Glyphs` and are used only during this call.
    std::map<std::pair<float, float>, std::vector<const ImFontGlyph*>> byCorner;
    for (const ImFontGlyph& glyph : font.Glyphs)
        if (glyph.Visible) byCorner[{glyph.U0, glyph.V0}].push_back(&glyph);

    std::vector<TextRun> runs;
    const ImDrawVert* vertices = list.VtxBuffer.Data;
    const int count = list.VtxBuffer.Size;
    // The smallest value of i - 4 is -4, so -10 cannot pass for a preceding glyph.
    int lastGlyphVertex = -10;
    // A glyph's four vertices run clockwise from the top left, so i + 2 is the bottom right. Other
    // shapes share the buffer, so a vertex that starts no glyph moves the search on by just one.
    for (int i = 0; i + 3 < count; ++i) {
        auto found = byCorner.find({vertices[i].uv.x, vertices[i].uv.y});
        if (found == byCorner.end()) continue;
        const ImFontGlyph* match = nullptr;
        for (const ImFontGlyph* glyph : found->second) {
            // Exact comparison works because ImGui copies these coordinates unchanged from the
            // font into the vertices.
            if (vertices[i + 2].uv.x == glyph->U1 && vertices[i + 2].uv.y == glyph->V1) match = glyph;
        }
        if (!match) continue;
        const ImRect box(vertices[i].pos, vertices[i + 2].pos);
        // A run continues only if the previous glyph's quad ends right before this one; any shape
        // drawn between them starts a new run.
        bool continues = lastGlyphVertex == i - 4 && !runs.empty();
        if (continues) {
            // Blank glyphs draw nothing, so one space is a wider step; two widgets on one line
            // (at least the item spacing apart), another line or a jump back start a new run.
            const ImRect& previous = runs.back().glyphs.back();
            const float gap = box.Min.x - previous.Max.x;
            // At font size 13 the gap must lie between -13 and 11.05 pixels: a gap of 4 joins two
            // words, while 12 starts a new run.
            continues = gap < font.FontSize * 0.85f && gap > -font.FontSize &&
                        std::abs(box.Max.y - previous.Max.y) < font.FontSize;
        }
        if (!continues) runs.emplace_back();
        // A character outside ASCII becomes a single '?', which keeps the text and the boxes in
        // step.
        runs.back().text += static_cast<char>(match->Codepoint < 128 ? match->Codepoint : '?');
        runs.back().glyphs.push_back(box);
        lastGlyphVertex = i;
        // Together with the loop's ++i this steps over the whole quad.
        i += 3;
    }
    return runs;
}

// The part of a name from "##" on may be left out, so "Tools" matches "Tools##2" but not
// "Toolset". The walk up the parents lets text in child windows count as the window's own.
bool belongsTo(const ImGuiWindow* window, std::string_view title) {
    if (title.empty()) return true;
    for (const ImGuiWindow* w = window; w; w = w->ParentWindow) {
        std::string_view name = w->Name;
        if (name == title || (name.size() > title.size() && name.substr(0, title.size()) == title &&
                              name.substr(title.size(), 2) == "##"))
            return true;
        if (!w->ParentWindow && w->ParentWindowInBeginStack && w->ParentWindowInBeginStack != w) {
            // A popup or tooltip opened from inside the window.
            return belongsTo(w->ParentWindowInBeginStack, title);
        }
    }
    return false;
}

}  // namespace

UiHarness::UiHarness(ImVec2 displaySize) {
    while (glGetError() != GL_NO_ERROR) {
        // Errors of earlier tests are theirs; the frames here answer for their own.
    }
    std::signal(SIGABRT, reportAbort);
    // The previous context is put back by the destructor, so harnesses that nest must end in
    // reverse order.
    previous_ = ImGui::GetCurrentContext();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no window memory between runs: every test starts from defaults
    io.LogFilename = nullptr;
    io.DisplaySize = displaySize;
    io.DeltaTime = 1.0f / 60.0f;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    io.ConfigWindowsMoveFromTitleBarOnly = true;
    mapKeys(io);
    ImGui::StyleColorsDark();
    ImGui_ImplOpenGL3_Init("#version 150");
}

UiHarness::~UiHarness() {
    // The back end shuts down while its own context is current and still exists; destroying the
    // context first would leave it nothing to clean up from.
    ImGui::SetCurrentContext(context_);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(context_);
    ImGui::SetCurrentContext(previous_);
    std::signal(SIGABRT, SIG_DFL);
}

void UiHarness::frame() {
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    // Queued characters must reach io before NewFrame, where ImGui starts the frame that consumes
    // them. Clearing the queue keeps them from being typed again in the next frame.
    if (!pendingText_.empty()) {
        io.AddInputCharactersUTF8(pendingText_.c_str());
        pendingText_.clear();
    }
    ImGui_ImplOpenGL3_NewFrame();
    if (beforeFrame_) beforeFrame_();
    ImGui::NewFrame();
    if (draw_) draw_();
    ImGui::Render();
    glViewport(0, 0, static_cast<int>(io.DisplaySize.x), static_cast<int>(io.DisplaySize.y));
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    // glGetError hands back one flag at a time, so it is read until none is left. The constructor
    // drained older ones, so these arose since then.
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
        ADD_FAILURE() << "GL error 0x" << std::hex << error << " during a UI frame";
    }
}

void UiHarness::frames(int count) {
    for (int i = 0; i < count; ++i) frame();
}

void UiHarness::moveMouse(ImVec2 position) {
    ImGui::SetCurrentContext(context_);
    ImGui::GetIO().MousePos = position;
    frame();
}

void UiHarness::mouseDown(int button) {
    ImGui::SetCurrentContext(context_);
    ImGui::GetIO().MouseDown[button] = true;
    frame();
}

void UiHarness::mouseUp(int button) {
    ImGui::SetCurrentContext(context_);
    ImGui::GetIO().MouseDown[button] = false;
    frame();
}

// This takes three frames: the first lets the item notice the mouse, the next presses and the last
// releases.
void UiHarness::click(ImVec2 position, int button) {
    moveMouse(position);
    mouseDown(button);
    mouseUp(button);
}

void UiHarness::drag(ImVec2 from, ImVec2 to, int steps) {
    moveMouse(from);
    mouseDown();
    for (int i = 1; i <= steps; ++i) {
        // Going from x = 0 to 100 in 10 steps stops at 10, 20 and so on, and ends exactly on `to`,
        // where t is 1. With zero steps the button is released at `from`.
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        moveMouse(ImVec2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t));
    }
    mouseUp();
}

void UiHarness::keyDown(int scancode) {
    ImGui::SetCurrentContext(context_);
    ImGui::GetIO().KeysDown[scancode] = true;
    frame();
}

void UiHarness::keyUp(int scancode) {
    ImGui::SetCurrentContext(context_);
    ImGui::GetIO().KeysDown[scancode] = false;
    frame();
}

void UiHarness::pressKey(int scancode) {
    keyDown(scancode);
    keyUp(scancode);
}

void UiHarness::setModifiers(bool ctrl, bool shift, bool alt) {
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    // ImGui reads the flags for shortcuts, while code that looks at scancodes reads KeysDown, so
    // both are set. The left-hand keys stand for the modifiers.
    io.KeyCtrl = ctrl;
    io.KeyShift = shift;
    io.KeyAlt = alt;
    io.KeysDown[SDL_SCANCODE_LCTRL] = ctrl;
    io.KeysDown[SDL_SCANCODE_LSHIFT] = shift;
    io.KeysDown[SDL_SCANCODE_LALT] = alt;
}

void UiHarness::typeText(std::string_view text) {
    pendingText_ += text;
    frame();
}

void UiHarness::replaceText(ImVec2 field, std::string_view text) {
    click(field);
    setModifiers(true, false);
    pressKey(SDL_SCANCODE_A);
    // Ctrl must be up before typing, because ImGui's text fields ignore characters while it is
    // held.
    setModifiers(false, false);
    typeText(text);
}

ImGuiWindow* UiHarness::window(std::string_view title) const {
    for (ImGuiWindow* w : context_->Windows) {
        if (!w->Active) continue;
        std::string_view name = w->Name;
        if (name == title) return w;
        if (name.size() > title.size() && name.substr(0, title.size()) == title && name.substr(title.size(), 2) == "##")
            return w;
    }
    return nullptr;
}

std::optional<ImRect> UiHarness::findText(std::string_view text, std::string_view windowTitle) const {
    const std::string wanted = withoutSpaces(text);
    // Only the first font is searched, so text drawn in another font is not found.
    const ImFont* font = context_->IO.Fonts->Fonts.empty() ? nullptr : context_->IO.Fonts->Fonts[0];
    if (!font || wanted.empty()) return std::nullopt;
    std::optional<ImRect> partial;
    for (ImGuiWindow* w : context_->Windows) {
        if (!w->Active || w->Hidden || !belongsTo(w, windowTitle)) continue;
        for (const TextRun& run : textRuns(*w->DrawList, *font)) {
            const size_t at = run.text.find(wanted);
            if (at == std::string::npos) continue;
            ImRect box = run.glyphs[at];
            for (size_t i = at; i < at + wanted.size(); ++i) box.Add(run.glyphs[i]);
            // A run that is exactly the wanted text wins over one that merely contains it: for
            // "Save", a "Save" button is returned even if "Save BIN" was drawn earlier. Without an
            // exact run, the first partial match is used.
            if (run.text.size() == wanted.size()) return box;
            if (!partial) partial = box;
        }
    }
    return partial;
}

ImVec2 UiHarness::textCentre(std::string_view text, std::string_view windowTitle) const {
    std::optional<ImRect> box = findText(text, windowTitle);
    if (!box) {
        ADD_FAILURE() << "no text \"" << text << "\" on screen" << (windowTitle.empty() ? "" : " in ") << windowTitle;
        // ADD_FAILURE does not stop the test, so clickText still goes on to click at the origin.
        return ImVec2(0, 0);
    }
    return box->GetCenter();
}

void UiHarness::clickText(std::string_view text, std::string_view windowTitle) { click(textCentre(text, windowTitle)); }

ImGuiID UiHarness::hoveredId() const { return context_->HoveredIdPreviousFrame; }
ImGuiID UiHarness::activeId() const { return context_->ActiveId; }

}  // namespace velloran::test
