#include "editor/TransportRow.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <SDL_scancode.h>

#include "app/Transport.h"
#include "audio/AudioState.h"
#include "audio/CaptureInput.h"
#include "audio/SoundAnalysis.h"
#include "editor/FieldEdit.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"

namespace velloran {

namespace {

void label(const char* text) {
    ImGui::TextUnformatted(text);
    ImGui::SameLine();
}

void drawFileName(std::string& projectFileName) {
    label("File name:");
    ImGui::SetNextItemWidth(128);
    ImGui::InputText("##Demo filename", &projectFileName);
    if (projectFileName.size() > ProjectFileNameCapacity) projectFileName.resize(ProjectFileNameCapacity);
}

// One tempo field: its label, the widget, and one undoable entry per gesture.
template <typename Widget>
void tempoField(Demo& demo, const char* text, float& value, const char* what, Widget widget) {
    ImGui::SameLine();
    label(text);
    ImGui::SetNextItemWidth(100);
    FieldEdit edit(value);
    if (widget(value)) markChanged(demo);
    edit.finish(demo, what);
}

void drawTempo(Demo& demo) {
    tempoField(demo, "End beat:", demo.tempo.endBeat, "Change end beat",
               [](float& v) { return ImGui::InputFloat("##End beat", &v, 0.125f, 1.0f, "%.3f"); });
    tempoField(demo, "BPM:", demo.tempo.bpm, "Change BPM",
               [](float& v) { return ImGui::InputFloat("##BPM", &v, 1.0f, 10.0f, "%.3f"); });
    tempoField(demo, "Beat offset:", demo.tempo.beatOffset, "Change beat offset",
               [](float& v) { return ImGui::SliderFloat("##Beat offset", &v, -1.0f, 1.0f, "%.3f"); });
}

void drawVolume() {
    ImGui::SameLine();
    label("Volume:");
    ImGui::SetNextItemWidth(100);
    int volume = audio().musicVolume.load();
    if (ImGui::SliderInt("##volume", &volume, 0, 128, "%d")) audio().musicVolume.store(volume);
}

void drawPosition(Demo& demo, Transport& transport) {
    ShellState& state = shell();
    ImGui::SameLine();
    label("Beat:");
    ImGui::SetNextItemWidth(100);
    const float before = state.currentBeat;
    float beat = before;
    ImGui::InputFloat("##currentBeat", &beat, 0.0f, 0.0f, "%.3f");
    if (beat < 0.0f) beat = 0.0f;
    if (beat != before) transport.seekToBeat(beat);

    ImGui::SameLine();
    const bool spacePressed = ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows) &&
                              !ImGui::GetIO().WantTextInput && ImGui::IsKeyPressed(SDL_SCANCODE_SPACE, true);
    if (ImGui::Button(demo.tempo.paused ? "Play" : "Pause") || spacePressed) transport.togglePlay();
    ImGui::SameLine();
    if (ImGui::Button("<<16")) transport.stepBack(16.0f);
    ImGui::SameLine();
    if (ImGui::Button(">>16")) transport.stepForward(16.0f);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(100);
    if (ImGui::InputFloat("##cue", &state.cueBeat, 0.0f, 0.0f, "%.3f") && state.cueBeat < 0.0f) state.cueBeat = 0.0f;
    ImGui::SameLine();
    if (ImGui::Button("Cue")) transport.seekToBeat(state.cueBeat);
}

void drawInputChoice() {
    const std::vector<std::string>& devices = captureDevices();  // listed on the first draw
    const int selected = captureSelection();
    ImGui::SameLine();
    label("Audio Input Device:");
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
    ImGui::SameLine();
    ImGui::Text("Frame rate: %.1f FPS", static_cast<double>(ImGui::GetIO().Framerate));
    ImGui::SameLine();
    ImGui::Text("Sound sample count: %d", static_cast<int>(soundBlockBytes()));
    drawInputChoice();
}

}  // namespace velloran
