#include "editor/TransportRow.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <SDL_scancode.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "audio/AudioState.h"
#include "audio/CaptureInput.h"
#include "audio/SoundAnalysis.h"
#include "editor/FieldEdit.h"
#include "editor/NumberChecks.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "session/Transport.h"

namespace velloran {

namespace {

// The row wraps: an item (a label with its widget) that would pass the window's right edge
// starts a new line instead of being clipped. `width` is the item's whole width.
void nextItem(float width) {
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float lineEnd = ImGui::GetItemRectMax().x;
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    if (lineEnd + spacing + width <= right) ImGui::SameLine();
}

float textWidth(const char* text) { return ImGui::CalcTextSize(text).x; }
float buttonWidth(const char* text) { return textWidth(text) + 2 * ImGui::GetStyle().FramePadding.x; }
// A label, the spacing after it and a widget `widgetWidth` wide.
float labelledWidth(const char* text, float widgetWidth) {
    return textWidth(text) + ImGui::GetStyle().ItemSpacing.x + widgetWidth;
}

void label(const char* text) {
    ImGui::TextUnformatted(text);
    ImGui::SameLine();
}

// An item with a label: on the current line when it fits, else on the next.
void labelled(const char* text, float widgetWidth) {
    nextItem(labelledWidth(text, widgetWidth));
    label(text);
}

void drawFileName(std::string& projectFileName) {
    label("File name:");
    ImGui::SetNextItemWidth(128);
    ImGui::InputText("##Demo filename", &projectFileName);
    if (projectFileName.size() > ProjectFileNameCapacity) projectFileName.resize(ProjectFileNameCapacity);
}

// One tempo field: its label, the widget, and one undoable entry per gesture. The value is
// taken once its edit is complete (completedFloatField), and `check` corrects it then.
template <typename Widget, typename Check>
void tempoField(Demo& demo, const char* text, float& value, const char* what, Widget widget, Check check) {
    labelled(text, 100);
    ImGui::SetNextItemWidth(100);
    FieldEdit edit(value);
    const std::string_view field(text, std::strlen(text) - 1);  // the label without its colon
    if (completedFloatField(value, field, widget)) markChanged(demo);
    edit.finish(demo, what, [&](float typed, float before) { return check(typed, before, field); });
}

void drawTempo(Demo& demo) {
    // The end beat scales the timeline and the tempo divides time: both stay above zero.
    tempoField(
        demo, "End beat:", demo.tempo.endBeat, "Change end beat",
        [](float& v) { return ImGui::InputFloat("##End beat", &v, 0.125f, 1.0f, "%.3f"); }, refuseBadEndBeat);
    tempoField(
        demo, "BPM:", demo.tempo.bpm, "Change BPM",
        [](float& v) { return ImGui::InputFloat("##BPM", &v, 1.0f, 10.0f, "%.3f"); }, refuseBadBpm);
    tempoField(
        demo, "Beat offset:", demo.tempo.beatOffset, "Change beat offset",
        [](float& v) { return ImGui::SliderFloat("##Beat offset", &v, -1.0f, 1.0f, "%.3f"); }, refuseBadBeatOffset);
}

void drawVolume() {
    labelled("Volume:", 100);
    ImGui::SetNextItemWidth(100);
    int volume = audio().musicVolume.load();
    if (ImGui::SliderInt("##volume", &volume, 0, 128, "%d")) audio().musicVolume.store(volume);
}

void drawPosition(Demo& demo, Transport& transport) {
    ShellState& state = shell();
    labelled("Beat:", 100);
    ImGui::SetNextItemWidth(100);
    const float before = state.currentBeat;
    float beat = before;
    finiteFloatField(beat, "Beat", [](float& v) { return ImGui::InputFloat("##currentBeat", &v, 0.0f, 0.0f, "%.3f"); });
    if (beat < 0.0f) beat = 0.0f;
    if (beat != before) transport.seekToBeat(beat);

    // One width for "Play" and "Pause", so that the buttons after it stay where they are.
    const float playWidth = std::max(buttonWidth("Play"), buttonWidth("Pause"));
    nextItem(playWidth);
    // Space alone, once per press: Ctrl+Space is the key table's (on release), and a held key
    // must not flip play and pause over and over.
    const ImGuiIO& io = ImGui::GetIO();
    const bool spacePressed = ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows) && !io.WantTextInput &&
                              !io.KeyCtrl && !io.KeyAlt && ImGui::IsKeyPressed(SDL_SCANCODE_SPACE, false);
    if (ImGui::Button(demo.tempo.paused ? "Play###play" : "Pause###play", ImVec2(playWidth, 0)) || spacePressed)
        transport.togglePlay();
    nextItem(buttonWidth("<<16"));
    if (ImGui::Button("<<16")) transport.stepBack(16.0f);
    nextItem(buttonWidth(">>16"));
    if (ImGui::Button(">>16")) transport.stepForward(16.0f);
    nextItem(100);
    ImGui::SetNextItemWidth(100);
    if (finiteFloatField(state.cueBeat, "Cue",
                         [](float& v) { return ImGui::InputFloat("##cue", &v, 0.0f, 0.0f, "%.3f"); }) &&
        state.cueBeat < 0.0f)
        state.cueBeat = 0.0f;
    nextItem(buttonWidth("Cue"));
    if (ImGui::Button("Cue")) transport.seekToBeat(state.cueBeat);
}

void drawInputChoice() {
    const std::vector<std::string>& devices = captureDevices();  // listed on the first draw
    const int selected = captureSelection();
    labelled("Audio Input Device:", 200);
    ImGui::SetNextItemWidth(200);
    const char* preview = selected >= 0 && selected < static_cast<int>(devices.size())
                              ? devices[static_cast<std::size_t>(selected)].c_str()
                              : "<Demo Soundtrack>";
    if (!ImGui::BeginCombo("## Audio Input Device", preview)) return;
    if (ImGui::Selectable("<Demo Soundtrack>", selected == -1)) selectSoundtrack();
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const bool isSelected = static_cast<int>(i) == selected;
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Selectable(devices[i].c_str(), isSelected)) selectCaptureDevice(static_cast<int>(i));
        if (isSelected) ImGui::SetItemDefaultFocus();
        ImGui::PopID();
    }
    ImGui::EndCombo();
}

}  // namespace

void drawTransportRow(std::string& projectFileName, Demo& demo, Transport& transport) {
    drawFileName(projectFileName);
    drawTempo(demo);
    drawVolume();
    drawPosition(demo, transport);
    char text[64];
    std::snprintf(text, sizeof text, "Frame rate: %.1f FPS", static_cast<double>(ImGui::GetIO().Framerate));
    // Measured at its widest usual reading, so that the row does not wrap back and forth as the
    // rate changes.
    nextItem(std::max(textWidth(text), textWidth("Frame rate: 000.0 FPS")));
    ImGui::TextUnformatted(text);
    std::snprintf(text, sizeof text, "Sound sample count: %d", static_cast<int>(soundBlockBytes()));
    nextItem(textWidth(text));
    ImGui::TextUnformatted(text);
    drawInputChoice();
}

}  // namespace velloran
