/*
 * Draws the Rocket window afresh each frame from the project's live settings, its tracks event and
 * the running sync object. Typed values, keys, bindings and files go to the commands of
 * RocketCommands.h, while half-typed text and the current selection stay in the view state. The
 * track list picks a track by name and the key list looks that name up again, so no pointer to a
 * track outlives a frame. The sync object may be null; settings and keys can still be edited then,
 * and just the live server and client status is left out.
 */
#include "editor/RocketWindow.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "editor/EditorState.h"
#include "editor/RocketCommands.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/RocketTracks.h"
#include "session/RocketSync.h"
#include "timeline/Event.h"

namespace velloran {

namespace {

// Yellow marks a state that works but deserves attention or is not reached yet; red is kept for a
// server that is not listening.
const ImVec4 WarningColour(1.0f, 0.8f, 0.2f, 1.0f);
const ImVec4 ErrorColour(1.0f, 0.35f, 0.3f, 1.0f);

// A text field that hands over its text when Enter is pressed (a socket reopened per letter
// would bind ports nobody asked for).
bool enteredText(const char* label, const std::string& current, std::string& entered, float width) {
    char buffer[512];
    // The buffer is refilled from the setting each frame. ImGui holds its own copy while the field
    // is being edited, so typing survives this, and text left without Enter gives way to the
    // setting. Anything past 511 characters is cut.
    std::snprintf(buffer, sizeof(buffer), "%s", current.c_str());
    ImGui::SetNextItemWidth(width);
    if (!ImGui::InputText(label, buffer, sizeof(buffer), ImGuiInputTextFlags_EnterReturnsTrue)) return false;
    entered = buffer;
    return true;
}

// A text field kept in the view state, taken letter by letter.
void viewText(const char* label, std::string& text, float width) {
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer), "%s", text.c_str());
    ImGui::SetNextItemWidth(width);
    // Each change is written back at once, as the text lives in the view state and makes no
    // history entry.
    if (ImGui::InputText(label, buffer, sizeof(buffer))) text = buffer;
}

// Reports a number only when Enter was pressed and it differs from the current one, so confirming
// an unchanged port or row runs no command. Callers may read `entered` only after true. The zero
// steps hide ImGui's plus and minus buttons.
bool enteredInt(const char* label, int current, int& entered, float width = 90) {
    int value = current;
    ImGui::SetNextItemWidth(width);
    if (!ImGui::InputInt(label, &value, 0, 0, ImGuiInputTextFlags_EnterReturnsTrue)) return false;
    entered = value;
    return entered != current;
}

// The widgets edit the setting, while the status below reads the running server. Whether the
// setting is on and whether the server listens are separate facts, which is why both are tested.
void drawServer(EditorState& state, Demo& demo, RocketSync* sync) {
    const RocketSettings& rocket = demo.live.rocket;
    bool serving = rocket.serve.has_value();
    // In player mode the box is greyed out but still shows whether serving is on.
    ImGui::BeginDisabled(shell().playerMode);
    if (ImGui::Checkbox("Serve Rocket demos", &serving)) setRocketServing(state, demo, serving);
    ImGui::EndDisabled();
    if (rocket.serve) {
        ImGui::SameLine();
        int port = 0;
        if (enteredInt("Port##serve", rocket.serve->port, port)) setRocketServePort(state, demo, port);
        ImGui::SameLine();
        std::string address;
        if (enteredText("Address##serve", rocket.serve->host(), address, 140))
            setRocketServeAddress(state, demo, address);
    }
    if (!sync || !rocket.serve) return;
    const RocketServer& server = sync->server();
    // The order of the tests matters: a server that is not listening is an error whatever its
    // address. A listening one is shown in yellow when its address is not the default, otherwise
    // in plain text.
    if (!server.listening()) ImGui::TextColored(ErrorColour, "%s", server.state().c_str());
    else if (rocket.serve->host() != DefaultOscAddress) ImGui::TextColored(WarningColour, "%s", server.state().c_str());
    else ImGui::TextUnformatted(server.state().c_str());
    if (server.demoConnected()) {
        ImGui::Text("Demo connected: %d tracks asked for", static_cast<int>(server.demoTracks().size()));
        ImGui::SameLine();
        if (ImGui::Button("Send save command")) sync->server().requestSave();
    } else if (server.listening()) {
        ImGui::TextDisabled("No demo connected");
    }
}

// "group:name" under its group, the rest under "default", as the tracker's editor shows them.
void drawTrackList(EditorState& state, Demo& demo) {
    RocketView& view = state.rocket;
    Event* event = findRocketTracks(demo);
    if (!event || event->controlPoints.empty()) {
        ImGui::TextDisabled("No tracks yet: a demo's tracks appear here when it asks for them");
        return;
    }
    // The map sorts the groups by name; within a group the tracks keep the order of the event's
    // own list. A name is split at its first colon, so "cam:pos:x" goes under "cam" and is shown
    // as "pos:x".
    std::map<std::string, std::vector<std::string>> groups;
    for (const auto& [name, list] : event->controlPoints) {
        const std::size_t colon = name.find(':');
        groups[colon == std::string::npos ? std::string("default") : name.substr(0, colon)].push_back(name);
    }
    ImGui::BeginChild("Tracks", ImVec2(200, 180), true);
    for (const auto& [group, names] : groups) {
        // A closed node must not reach TreePop, which belongs to open nodes alone.
        if (!ImGui::TreeNodeEx(group.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) continue;
        for (const std::string& name : names) {
            const std::size_t colon = name.find(':');
            // ImGui shows the text before "###" and takes the item's ID from the rest. Tracks "x"
            // and "default:x" both read "x" under "default", and the full name keeps them apart.
            const std::string shown = (colon == std::string::npos ? name : name.substr(colon + 1)) + "###" + name;
            if (ImGui::Selectable(shown.c_str(), view.selectedTrack == name)) view.selectedTrack = name;
        }
        ImGui::TreePop();
    }
    ImGui::EndChild();
}

// Lists the selected track's keys as rows and turns each edit into a command. The selection is a
// name, so when no track has it, nothing is drawn.
void drawKeys(EditorState& state, Demo& demo) {
    RocketView& view = state.rocket;
    ControlPointList* list = rocketTrack(demo, view.selectedTrack);
    if (!list) return;
    const int rows = demo.live.rocket.rowsPerBeat;
    ImGui::Text("Track %s: %d keys", view.selectedTrack.c_str(), static_cast<int>(list->points.size()));
    if (list->mode != InterpolationMode::PerKey)
        ImGui::TextColored(WarningColour, "Its mode is not \"Per key\": the demo gets the mode's nearest curve");
    ImGui::BeginChild("Keys", ImVec2(0, 180), true);
    std::ptrdiff_t deleted = -1;
    // Edits go through commands that copy the list first; the loop reads a copy.
    const std::vector<ControlPoint> points = list->points;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const ControlPoint& point = points[i];
        ImGui::PushID(static_cast<int>(i));
        // Beats are stored and rows are shown. Rounding, not truncating, brings back the row when
        // the float beat falls slightly short: at 8 rows per beat, beat 0.375 is row 3, and a key
        // between rows at beat 0.3 (2.4) shows as row 2.
        const int row = static_cast<int>(std::lround(static_cast<double>(point.beat) * rows));
        int newRow = 0;
        // Moving a key names it by its index, since its row is what changes; the value and curve
        // edits below name it by its row.
        if (enteredInt("##row", row, newRow, 70)) setTrackKeyRow(state, demo, view.selectedTrack, i, newRow);
        ImGui::SameLine();
        float value = point.value;
        ImGui::SetNextItemWidth(110);
        if (ImGui::InputFloat("##value", &value, 0.0f, 0.0f, "%.4f", ImGuiInputTextFlags_EnterReturnsTrue))
            setTrackKey(state, demo, view.selectedTrack, row, value, point.interpolation);
        ImGui::SameLine();
        ImGui::SetNextItemWidth(90);
        // Keeps the index inside the label table: a type beyond the last label is shown as the
        // last one, and the stored type stays until the user picks another.
        const int shown = std::min<int>(point.interpolation, RocketInterpolationCount - 1);
        if (ImGui::BeginCombo("##interpolation", RocketInterpolationLabels[shown])) {
            for (int type = 0; type < RocketInterpolationCount; ++type)
                if (ImGui::Selectable(RocketInterpolationLabels[type], type == shown))
                    setTrackKey(state, demo, view.selectedTrack, row, point.value, static_cast<uint8_t>(type));
            ImGui::EndCombo();
        }
        ImGui::SameLine();
        // The deletion waits until the loop is over, so that the indices of the copy still match
        // the list while the remaining rows are drawn.
        if (ImGui::Button("Delete")) deleted = static_cast<std::ptrdiff_t>(i);
        ImGui::PopID();
    }
    ImGui::EndChild();
    if (deleted >= 0) deleteTrackKey(state, demo, view.selectedTrack, static_cast<std::size_t>(deleted));
    if (ImGui::Button("Add key at playhead")) {
        // The key goes on the row the playhead is in, not the nearest: beat 2.35 at 8 rows per
        // beat is 18.8, so row 18. A playhead at or before zero gives row 0.
        const double at = static_cast<double>(shell().currentBeat) * rows;
        const int32_t row = at <= 0.0 ? 0 : static_cast<int32_t>(std::floor(at));
        Event* event = findRocketTracks(demo);
        // The value comes from the curve at the playhead's exact beat.
        const float value = event ? event->valueAt(*list, shell().currentBeat) : 0.0f;
        // As in the tracker's editor: a new key is a step; a key already on the row keeps its curve.
        const ControlPoint* there = nullptr;
        // Uses the same rounding as the list above, so "already on the row" means what the user
        // sees there. Such a key gets the new value and keeps its type.
        for (const ControlPoint& point : list->points)
            if (std::lround(static_cast<double>(point.beat) * rows) == row) there = &point;
        setTrackKey(state, demo, view.selectedTrack, row, value, there ? there->interpolation : uint8_t{RocketStep});
    }
}

void drawFiles(EditorState& state, Demo& demo) {
    RocketView& view = state.rocket;
    viewText("##newtrack", view.newTrack, 200);
    ImGui::SameLine();
    // The command runs only on a click. After a refusal the typed name stays for correction; after
    // success it is selected first and cleared second, as the selection is copied from it.
    if (ImGui::Button("New track") && addRocketTrack(state, demo, view.newTrack)) {
        view.selectedTrack = view.newTrack;
        view.newTrack.clear();
    }
    viewText("Folder##export", view.exportFolder, 200);
    ImGui::SameLine();
    viewText("Base##export", view.exportBase, 80);
    ImGui::SameLine();
    if (ImGui::Button("Export track files")) exportRocketTrackFiles(demo, view.exportFolder, view.exportBase);
    viewText("Document##rocket", view.documentPath, 200);
    ImGui::SameLine();
    // Import and export share one path field, so exporting after an import writes to the document
    // just read unless the path is changed.
    if (ImGui::Button("Import .rocket")) importRocketFile(state, demo, view.documentPath);
    ImGui::SameLine();
    if (ImGui::Button("Export .rocket")) exportRocketFile(demo, view.documentPath);
}

// Draws the connection to a tracker's editor, then the list of bindings, then the row that makes a
// new one. Bindings can be edited while the connection is off.
void drawClient(EditorState& state, Demo& demo, RocketSync* sync) {
    RocketView& view = state.rocket;
    const RocketSettings& rocket = demo.live.rocket;
    bool connecting = rocket.connect.has_value();
    if (ImGui::Checkbox("Connect to a Rocket editor", &connecting)) setRocketConnecting(state, demo, connecting);
    if (rocket.connect) {
        ImGui::SameLine();
        std::string host;
        if (enteredText("Host##connect", rocket.connect->host, host, 140)) setRocketConnectHost(state, demo, host);
        ImGui::SameLine();
        int port = 0;
        if (enteredInt("Port##connect", rocket.connect->port, port)) setRocketConnectPort(state, demo, port);
        if (sync) {
            const RocketClient& client = sync->client();
            if (client.connected()) ImGui::TextUnformatted(client.state().c_str());
            else ImGui::TextColored(WarningColour, "%s", client.state().c_str());
        }
    }
    ImGui::TextUnformatted("Bindings (event variable <- track)");
    for (std::size_t i = 0; i < rocket.bindings.size(); ++i) {
        const RocketBinding& binding = rocket.bindings[i];
        // The "Remove" buttons share one label, so the index gives each its own ID.
        ImGui::PushID(static_cast<int>(i));
        ImGui::Text("%s . %s <- %s", binding.event.c_str(), binding.variable.c_str(), binding.track.c_str());
        if (sync) {
            // Here `rocket::` means the namespace although a local variable has the same name,
            // because lookup before `::` ignores variables. A null result means there are no keys
            // to count, and the binding is listed without a number.
            if (const rocket::TrackKeys* keys = sync->client().track(binding.track)) {
                ImGui::SameLine();
                ImGui::TextDisabled("(%d keys)", static_cast<int>(keys->keys().size()));
            }
        }
        ImGui::SameLine();
        // The binding is not touched after this call, and the loop reads the size again on each
        // pass, so a list that has become shorter is not overrun.
        if (ImGui::SmallButton("Remove")) removeRocketBinding(state, demo, i);
        ImGui::PopID();
    }
    // Without events there is nothing to bind, and the clamp below would get an upper bound of -1,
    // below its lower one.
    if (demo.events.empty()) return;
    // The choice is an index that outlives changes to the event list: with 5 stored and three
    // events left, it becomes 2.
    view.bindingEvent = std::clamp(view.bindingEvent, 0, static_cast<int>(demo.events.size()) - 1);
    ImGui::SetNextItemWidth(140);
    if (ImGui::BeginCombo("##bindevent", demo.events[static_cast<std::size_t>(view.bindingEvent)]->name.c_str())) {
        for (int i = 0; i < static_cast<int>(demo.events.size()); ++i) {
            ImGui::PushID(i);
            if (ImGui::Selectable(demo.events[static_cast<std::size_t>(i)]->name.c_str(), i == view.bindingEvent))
                view.bindingEvent = i;
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    viewText("Variable##bind", view.bindingVariable, 100);
    ImGui::SameLine();
    viewText("Track##bind", view.bindingTrack, 100);
    ImGui::SameLine();
    if (ImGui::Button("Bind")) {
        // The binding holds the event's name, not its index in the list.
        const RocketBinding binding{demo.events[static_cast<std::size_t>(view.bindingEvent)]->name,
                                    view.bindingVariable, view.bindingTrack};
        // The typed names are cleared only once the binding is accepted; the chosen event stays
        // for the next one.
        if (addRocketBinding(state, demo, binding)) {
            view.bindingVariable.clear();
            view.bindingTrack.clear();
        }
    }
}

}  // namespace

void drawRocketWindow(EditorState& state, Demo& demo) {
    RocketSync* sync = rocketSync();
    int rows = 0;
    if (enteredInt("Rows per beat", demo.live.rocket.rowsPerBeat, rows)) setRowsPerBeat(state, demo, rows);
    ImGui::Separator();
    drawServer(state, demo, sync);
    ImGui::Separator();
    drawTrackList(state, demo);
    ImGui::SameLine();
    // The group makes the key list and its button one block to the right of the track list, so the
    // file fields that follow start below both.
    ImGui::BeginGroup();
    drawKeys(state, demo);
    ImGui::EndGroup();
    drawFiles(state, demo);
    ImGui::Separator();
    drawClient(state, demo, sync);
}

}  // namespace velloran
