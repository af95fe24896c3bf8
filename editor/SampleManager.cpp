/*
 * Draws the audio samples of the project as a list with an inspector, and lets the user import,
 * play or delete them or make an event from one. The picker and the event dialog work across
 * frames: a button leaves a request, and a later pass opens the window or takes its result. The
 * selection is an index, looked up again at each use because a deletion or an import can change
 * the list.
 */
#include <imgui.h>
#include <imgui_stdlib.h>

#include <array>
#include <string>
#include <string_view>

#include "audio/AudioSample.h"
#include "editor/ResourceManagerParts.h"
#include "editor/ResourceManagers.h"
#include "project/Demo.h"

namespace velloran {

namespace {

constexpr const char* PickerTitle = "Import Sample";
constexpr const char* CreateEventTitle = "Create Audio Sample Event";
constexpr std::array<std::string_view, 2> SampleExtensions{"wav", "WAV"};

void drawCreateEventModal(EditorState& state, Demo& demo, AudioSample* sample) {
    SampleManagerView& m = state.sampleManager;
    // The button that sets this flag sits inside the inspector, where ImGui's ID stack differs.
    // Opening the popup here gives it the same ID that BeginPopupModal looks for.
    if (m.createSampleEventRequested) {
        ImGui::OpenPopup(CreateEventTitle);
        m.createSampleEventRequested = false;
    }
    if (!ImGui::BeginPopupModal(CreateEventTitle, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    ImGui::InputText("Event name", &m.newSampleEventName);
    if (ImGui::Button("OK", ImVec2(120, 0))) {
        // With no sample selected, OK just closes the dialog.
        if (sample) selectNewEvent(state, demo, addSampleEvent(demo, *sample, m.newSampleEventName));
        m.newSampleEventName.clear();
        ImGui::CloseCurrentPopup();
    }
    ImGui::SetItemDefaultFocus();
    ImGui::SameLine();
    // Cancel keeps the typed name, which shows again at the next opening.
    if (ImGui::Button("Cancel", ImVec2(120, 0))) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

}  // namespace

void drawSampleManager(EditorState& state, Demo& demo) {
    SampleManagerView& view = state.sampleManager;
    // Runs every frame to collect a file chosen earlier; the title ties it to the request made by
    // the import button.
    importChosenFile(state, demo, demo.audioSamples, ObjectKind::AudioSample, PickerTitle, SampleExtensions,
                     importSample);
    if (ImGui::Button("Delete")) deleteSelectedResource(demo, ObjectKind::AudioSample, view.selected);
    ImGui::SameLine();
    if (ImGui::Button("Play")) {
        if (AudioSample* sample = objectAt(demo.audioSamples, view.selected)) sample->play();
    }
    ImGui::SameLine();
    countLine(demo.audioSamples.size(), "Audio Sample");
    ImGui::SameLine();
    if (ImGui::Button("Import Sample...")) requestResourcePicker(state.picker, PickerTitle);
    drawCreateEventModal(state, demo, objectAt(demo.audioSamples, view.selected));

    auto name = [](const AudioSample& sample) { return sample.name.c_str(); };
    drawListAndInspector(demo.audioSamples, 300, view.selected, name, [&] {
        if (const AudioSample* sample = objectAt(demo.audioSamples, view.selected)) {
            if (ImGui::Button("Create Audio Sample Event...")) view.createSampleEventRequested = true;
            ImGui::TextUnformatted(sample->name.c_str());
            ImGui::Text("Duration: %d ms", sample->durationMs);
            ImGui::Text("Buffer size: %d", static_cast<int>(sample->audioBuffer.data.size()));
        }
    });
}

}  // namespace velloran
