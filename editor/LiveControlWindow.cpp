/*
 * Redraws the Live Control window from the project's live settings on each call, and hands a
 * changed widget value to the commands of editor/LiveControlCommands.h, so a change of settings
 * becomes an undo entry. What is happening at runtime (connection states, last values, learning,
 * recording) comes from the LiveControl pointer, which may be null: the OSC, MIDI and binding
 * sections then still edit the project and leave the runtime parts out. What must outlast a frame,
 * such as the port listing and the chosen target, is kept in state.liveControl. Inside a section
 * the order matters, since a command can change the settings that the next lines read.
 */
#include "editor/LiveControlWindow.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/EditorState.h"
#include "editor/LiveControlCommands.h"
#include "platform/MidiPorts.h"
#include "project/Demo.h"
#include "project/LiveTargets.h"
#include "session/LiveControl.h"

namespace velloran {

namespace {

const ImVec4 WarningColour(1.0f, 0.8f, 0.2f, 1.0f);
const ImVec4 ErrorColour(1.0f, 0.35f, 0.3f, 1.0f);

// A problem wins over a warning when both are set. The text goes through "%s" or TextUnformatted,
// so a percent sign in it is never read as a format.
void stateLine(const std::string& text, bool problem, bool warning) {
    if (problem) ImGui::TextColored(ErrorColour, "%s", text.c_str());
    else if (warning) ImGui::TextColored(WarningColour, "%s", text.c_str());
    else ImGui::TextUnformatted(text.c_str());
}

// A text field that hands over its text when Enter is pressed, not at every letter (a socket
// reopened per letter would bind ports nobody asked for).
bool enteredText(const char* label, const std::string& current, std::string& entered, float width) {
    // Refilling the buffer on each draw doesn't wipe what is being typed, because ImGui edits its
    // own copy while the field is active. Text beyond 255 characters is cut.
    char buffer[256];
    std::snprintf(buffer, sizeof(buffer), "%s", current.c_str());
    ImGui::SetNextItemWidth(width);
    // Without Enter `entered` keeps the caller's value, so it may be read only after a true
    // result.
    if (!ImGui::InputText(label, buffer, sizeof(buffer), ImGuiInputTextFlags_EnterReturnsTrue)) return false;
    entered = buffer;
    return true;
}

// Reports a port only when Enter was pressed and the clamped number differs from the current one,
// so confirming the same port makes no edit. 70000 becomes 65535 and 0 becomes 1.
bool enteredPort(const char* label, int current, int& entered) {
    int value = current;
    ImGui::SetNextItemWidth(90);
    if (!ImGui::InputInt(label, &value, 0, 0, ImGuiInputTextFlags_EnterReturnsTrue)) return false;
    entered = std::clamp(value, 1, 65535);
    return entered != current;
}

// The optionals `osc` and `oscOut` are themselves the on/off switches: the fields for port and
// address exist only while their optional holds a value.
void drawOsc(EditorState& state, Demo& demo, LiveControl* live) {
    ImGui::TextUnformatted("OSC in");
    bool listening = demo.live.osc.has_value();
    if (ImGui::Checkbox("Listen for OSC", &listening)) setOscListening(state, demo, listening);
    // Asked again after the checkbox, not taken from `listening`: the command may just have filled
    // or emptied the optional that the lines below dereference.
    if (demo.live.osc) {
        ImGui::SameLine();
        int port = 0;
        if (enteredPort("Port##oscin", demo.live.osc->port, port))
            editLiveSettings(state, demo, "Set the OSC port", [&](LiveSettings& s) { s.osc->port = port; });
        ImGui::SameLine();
        std::string address;
        // An empty text is passed on here, unlike the host of OSC out, because setOscAddress takes
        // it as the default address.
        if (enteredText("Address##oscin", demo.live.osc->host(), address, 140)) setOscAddress(state, demo, address);
    }
    // Red only when the project wants to listen and the socket is not open; an address of the
    // project's own gives the warning colour. With listening off the line stays plain.
    if (live) stateLine(live->oscState(), demo.live.osc && !live->oscOpen(), demo.live.osc && demo.live.osc->address);

    ImGui::TextUnformatted("OSC out");
    bool sending = demo.live.oscOut.has_value();
    if (ImGui::Checkbox("Send the beat", &sending)) setOscSending(state, demo, sending);
    if (demo.live.oscOut) {
        ImGui::SameLine();
        std::string host;
        // An empty host is dropped and the project keeps the one it had.
        if (enteredText("Host##oscout", demo.live.oscOut->host, host, 140) && !host.empty())
            editLiveSettings(state, demo, "Set the OSC out host", [&](LiveSettings& s) { s.oscOut->host = host; });
        ImGui::SameLine();
        int port = 0;
        if (enteredPort("Port##oscout", demo.live.oscOut->port, port))
            editLiveSettings(state, demo, "Set the OSC out port", [&](LiveSettings& s) { s.oscOut->port = port; });
    }
    // The only sign of failure read here is the word "cannot" in the state text, so that text has
    // to keep the word for the line to turn red.
    if (live && demo.live.oscOut)
        stateLine(live->oscOutState(), live->oscOutState().find("cannot") != std::string::npos, false);
}

// Shows one checkbox per port name, merged from the project's ports and the last listing. The
// listing is kept in the view because ports are looked up only on request, not at each draw.
void drawMidi(EditorState& state, Demo& demo, LiveControl* live) {
    LiveControlView& view = state.liveControl;
    ImGui::TextUnformatted("MIDI in");
    ImGui::SameLine();
    // The button stands left of the || so that it is drawn in either case; the right side makes
    // the first draw list the ports without a click.
    if (ImGui::Button("Find ports##midi") || !view.midiListed) {
        const platform::MidiPortListing listing = platform::listMidiInputs();
        view.midiPorts = listing.ports;
        view.midiProblem = listing.problem;
        // Set even when the listing reports a problem, so a failed lookup is not repeated on each
        // frame but waits for the button.
        view.midiListed = true;
        // A port plugged in again is opened at once, by its name.
        if (live && listing.problem.empty()) live->reconnectMidi(listing.ports);
    }
    // Asked after the reconnect above, so a port that has just been reopened need not show as
    // disconnected for this frame.
    const std::vector<std::string> disconnected = live ? live->disconnectedMidiPorts() : std::vector<std::string>{};
    // The project's ports first (also those not plugged in now), then the others found.
    std::vector<std::string> ports = demo.live.midiPorts;
    // Each found name is added once: with A and B in the project and B and C found, the rows are
    // A, B, C.
    for (const std::string& port : view.midiPorts)
        if (std::find(ports.begin(), ports.end(), port) == ports.end()) ports.push_back(port);
    if (ports.empty())
        ImGui::TextDisabled("%s", view.midiProblem.empty() ? "No MIDI input ports" : view.midiProblem.c_str());
    // `ports` is a copy, so a checkbox that changes demo.live.midiPorts in the middle of the loop
    // leaves the rows and their indexes alone.
    for (std::size_t i = 0; i < ports.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        bool open =
            std::find(demo.live.midiPorts.begin(), demo.live.midiPorts.end(), ports[i]) != demo.live.midiPorts.end();
        if (ImGui::Checkbox(ports[i].c_str(), &open)) setMidiPortOpen(state, demo, ports[i], open);
        if (open && std::find(disconnected.begin(), disconnected.end(), ports[i]) != disconnected.end()) {
            ImGui::SameLine();
            ImGui::TextColored(ImGui::GetStyle().Colors[ImGuiCol_PlotHistogram], "disconnected");
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("Not plugged in: opened again as soon as it returns");
        }
        ImGui::PopID();
    }
    bool transport = demo.live.midiTransport;
    if (ImGui::Checkbox("MIDI Start / Stop / Continue play and pause", &transport))
        editLiveSettings(state, demo, transport ? "Play from MIDI Start and Stop" : "Ignore MIDI Start and Stop",
                         [&](LiveSettings& s) { s.midiTransport = transport; });
    // Any text at all in midiState() counts as a problem and is drawn red.
    if (live && !live->midiState().empty()) stateLine(live->midiState(), true, false);
}

// Draws the table of bindings and below it the choice of a target for Learn. Rows, last values and
// the commands for Hold and Remove all go by the binding's index.
void drawBindings(EditorState& state, Demo& demo, LiveControl* live) {
    ImGui::TextUnformatted("Bindings");
    // Stands in for the last values when live control is not running, so the rows show a dash.
    const std::vector<std::optional<float>> none;
    const auto& last = live ? live->lastValues() : none;
    if (ImGui::BeginTable("##bindings", 6,
                          ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp)) {
        ImGui::TableSetupColumn("Source");
        ImGui::TableSetupColumn("Target");
        ImGui::TableSetupColumn("Range");
        ImGui::TableSetupColumn("Last value");
        ImGui::TableSetupColumn("Hold", ImGuiTableColumnFlags_WidthFixed, 40);
        ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, 60);
        ImGui::TableHeadersRow();
        // The removal waits until the table is finished: erasing inside the loop would shift the
        // later indexes and leave `binding` referring to a moved element.
        std::optional<std::size_t> removed;
        for (std::size_t i = 0; i < demo.live.bindings.size(); ++i) {
            const LiveBinding& binding = demo.live.bindings[i];
            // The checkbox and the button have the same label in every row; the index in the ID
            // stack tells them apart.
            ImGui::PushID(static_cast<int>(i));
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(describeSource(binding.source).c_str());
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(describeTarget(binding.target).c_str());
            ImGui::TableNextColumn();
            if (const auto range = liveTargetRange(demo, binding.target))
                ImGui::Text("%.3f .. %.3f", range->minValue, range->maxValue);
            else ImGui::TextColored(WarningColour, "not in the project");
            ImGui::TableNextColumn();
            // The list of last values may be shorter than the bindings, so the size is tested
            // before the element, and the element before its value.
            if (i < last.size() && last[i]) ImGui::Text("%.3f", *last[i]);
            else ImGui::TextDisabled("-");
            ImGui::TableNextColumn();
            bool hold = binding.hold;
            if (ImGui::Checkbox("##hold", &hold)) setBindingHold(state, demo, i, hold);
            ImGui::TableNextColumn();
            if (ImGui::SmallButton("Remove")) removed = i;
            ImGui::PopID();
        }
        ImGui::EndTable();
        if (removed) removeLiveBinding(state, demo, *removed);
    }

    LiveControlView& view = state.liveControl;
    // The cache gets this sum along with the project: one event more beside 5 events, 3 effects
    // and 2 shaders takes it from 10 to 11, and the target list can be told to be out of date.
    const std::size_t shape = demo.events.size() + demo.effects.size() + demo.shaders.size();
    const std::vector<LiveTarget>& targets = view.targets.get(demo, shape, [&] { return liveTargets(demo); });
    // Must come before the clamp below: with no targets its upper bound would be -1, under its
    // lower bound, which std::clamp does not allow.
    if (targets.empty()) {
        ImGui::TextDisabled("No effect uniforms or event variables to bind");
        return;
    }
    // The list may have shrunk since the choice was made: index 7 with 5 targets left becomes 4.
    view.targetIndex = std::clamp(view.targetIndex, 0, static_cast<int>(targets.size()) - 1);
    // While learning, the combo and the Learn button are not drawn, so the window offers only to
    // cancel.
    if (live && live->learning()) {
        ImGui::TextColored(WarningColour, "Learning %s: move a knob or send an OSC message",
                           describeTarget(*live->learning()).c_str());
        ImGui::SameLine();
        if (ImGui::Button("Cancel##learn")) live->cancelLearn();
        return;
    }
    ImGui::SetNextItemWidth(320);
    if (ImGui::BeginCombo("##livetarget", describeTarget(targets[view.targetIndex]).c_str())) {
        for (std::size_t i = 0; i < targets.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Selectable(describeTarget(targets[i]).c_str(), static_cast<int>(i) == view.targetIndex))
                view.targetIndex = static_cast<int>(i);
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    // The button is drawn without live control too, but a click then does nothing.
    if (ImGui::Button("Learn") && live) live->startLearn(targets[view.targetIndex]);
}

// `recording` is read once, before the button can change it, so the pushed style colour is popped
// even in the frame in which recording starts or stops.
void drawPerformance(Demo& demo, LiveControl& live) {
    const bool recording = live.recording();
    if (recording) ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.7f, 0.1f, 0.1f, 1.0f));
    if (ImGui::Button(recording ? "Stop recording" : "Record")) live.setRecording(!recording);
    if (recording) ImGui::PopStyleColor();
    ImGui::SameLine();
    if (ImGui::Button("Release live values")) live.releaseValues();
    ImGui::SameLine();
    if (recording) ImGui::TextColored(ErrorColour, demo.tempo.paused ? "armed: records while playing" : "recording");
    else ImGui::TextDisabled("%zu live values", live.values().size());

    const LiveStatistics stats = live.statistics();
    ImGui::Text("Received %llu, dropped %llu (queue full), malformed %llu, unknown %llu",
                static_cast<unsigned long long>(stats.received), static_cast<unsigned long long>(stats.dropped),
                static_cast<unsigned long long>(stats.malformed), static_cast<unsigned long long>(stats.unknown));
    if (!live.problems().empty()) {
        // ImGui takes the ID from "###" onwards, so the header stays open or closed as it was when
        // the number in its text changes.
        const std::string header = "Not used (" + std::to_string(live.problems().size()) + ")###liveproblems";
        if (ImGui::CollapsingHeader(header.c_str())) {
            for (const std::string& line : live.problems()) ImGui::BulletText("%s", line.c_str());
        }
    }
}

}  // namespace

void drawLiveControlWindow(EditorState& state, Demo& demo) {
    LiveControl* live = liveControl();
    drawOsc(state, demo, live);
    ImGui::Separator();
    drawMidi(state, demo, live);
    ImGui::Separator();
    drawBindings(state, demo, live);
    ImGui::Separator();
    if (live) drawPerformance(demo, *live);
    else ImGui::TextDisabled("Live control is not running");
}

}  // namespace velloran
