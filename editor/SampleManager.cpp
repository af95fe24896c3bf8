#include <imgui.h>
#include <imgui_stdlib.h>

#include <array>
#include <string>
#include <string_view>

#include "audio/AudioSample.h"
#include "editor/EditorState.h"
#include "editor/ResourceCommands.h"
#include "editor/ResourceListing.h"
#include "editor/ResourceManagers.h"
#include "editor/ResourcePicker.h"
#include "project/Demo.h"
#include "session/Status.h"

namespace velloran {

namespace {

constexpr const char* PickerTitle = "Import Sample";
constexpr const char* CreateEventTitle = "Create Audio Sample Event";
constexpr std::array<std::string_view, 2> SampleExtensions{"wav", "WAV"};

void drawCreateEventModal(EditorState& state, Demo& demo, AudioSample* sample) {
    ManagerWindowsState& m = state.managers;
    if (m.createSampleEventRequested) {
        ImGui::OpenPopup(CreateEventTitle);
        m.createSampleEventRequested = false;
    }
    if (!ImGui::BeginPopupModal(CreateEventTitle, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    ImGui::InputText("Event name", &m.newSampleEventName);
    if (ImGui::Button("OK", ImVec2(120, 0))) {
        if (sample) selectNewEvent(state, demo, addSampleEvent(demo, *sample, m.newSampleEventName));
        m.newSampleEventName.clear();
        ImGui::CloseCurrentPopup();
    }
    ImGui::SetItemDefaultFocus();
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(120, 0))) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

}  // namespace

void drawSampleManager(EditorState& state, Demo& demo) {
    Selections& s = state.selections;
    const std::string path = chooseResourceFile(state.managers, PickerTitle, ResourceFolder, SampleExtensions);
    if (!path.empty()) {
        const ImportOutcome outcome = importSample(demo, path);
        if (!outcome.message.empty()) setStatus(outcome.message, importSeverity(outcome), MessageSource::Import);
        if (outcome.added) selectObject(state, demo, ObjectKind::AudioSample, demo.audioSamples.back().get());
    }
    if (ImGui::Button("Delete")) deleteSelectedResource(demo, ObjectKind::AudioSample, s.selectedSampleIndex);
    ImGui::SameLine();
    if (ImGui::Button("Play")) {
        if (AudioSample* sample = objectAt(demo.audioSamples, s.selectedSampleIndex)) sample->play();
    }
    ImGui::SameLine();
    ImGui::Text("%d Audio Sample%s", static_cast<int>(demo.audioSamples.size()),
                demo.audioSamples.size() == 1 ? "" : "s");
    ImGui::SameLine();
    if (ImGui::Button("Import Sample...")) requestResourcePicker(state.managers, PickerTitle);
    drawCreateEventModal(state, demo, objectAt(demo.audioSamples, s.selectedSampleIndex));

    drawSelectableList("Selectables", ImVec2(300, 0), demo.audioSamples.size(),
                       [&](std::size_t i) { return demo.audioSamples[i]->name.c_str(); }, s.selectedSampleIndex,
                       &s.requestedSampleIndex);
    ImGui::SameLine();
    ImGui::BeginChild("Inspector", ImVec2(0, 0), true, ImGuiWindowFlags_HorizontalScrollbar);
    if (const AudioSample* sample = objectAt(demo.audioSamples, s.selectedSampleIndex)) {
        if (ImGui::Button("Create Audio Sample Event...")) state.managers.createSampleEventRequested = true;
        ImGui::TextUnformatted(sample->name.c_str());
        ImGui::Text("Duration: %d ms", sample->durationMs);
        ImGui::Text("Buffer size: %d", static_cast<int>(sample->audioBuffer.data.size()));
    }
    ImGui::EndChild();
}

}  // namespace velloran
