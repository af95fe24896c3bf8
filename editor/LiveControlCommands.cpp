/*
 * Changes the project's live settings for the Live Control window and records the changes for
 * undo. The setters pass a small function to editLiveSettings, which runs it on the project and
 * compares the result with a copy taken before. Only a real difference marks the project changed
 * and becomes a history entry, so the setters need not check for repeated requests.
 */
#include "editor/LiveControlCommands.h"

#include <algorithm>
#include <utility>

#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "session/LiveControl.h"

namespace velloran {

// `change` runs at once, inside this call, which is why the setters' lambdas may capture their
// arguments by reference.
void editLiveSettings(EditorState& state, Demo& demo, const std::string& label,
                      const std::function<void(LiveSettings&)>& change) {
    const LiveSettings before = demo.live;
    change(demo.live);
    if (demo.live == before) return;
    markChanged(demo);
    state.history.recordValue(demo, label, demo.live, before);
}

// These edits arrive with their own undo steps, so they skip editLiveSettings; label and step are
// moved out into the history.
void recordLiveEdits(EditorState& state, Demo& demo, LiveControl& live) {
    for (LiveEdit& edit : live.takeEdits()) state.history.record(demo, std::move(edit.label), std::move(edit.step));
}

void setOscListening(EditorState& state, Demo& demo, bool on) {
    editLiveSettings(state, demo, on ? "Listen for OSC" : "Stop listening for OSC", [&](LiveSettings& live) {
        // Listening that is already on keeps its settings. Switching off drops them, address
        // included, so switching on again starts from the defaults.
        if (on && !live.osc) live.osc = OscInSettings{};
        if (!on) live.osc.reset();
    });
}

void setOscAddress(EditorState& state, Demo& demo, const std::string& address) {
    editLiveSettings(state, demo, "Set the OSC address", [&](LiveSettings& live) {
        if (!live.osc) return;
        // The default is stored as no address, so typing it out over an unset one compares equal
        // and records nothing.
        if (address.empty() || address == DefaultOscAddress) live.osc->address.reset();
        else live.osc->address = address;
    });
}

void setOscSending(EditorState& state, Demo& demo, bool on) {
    editLiveSettings(state, demo, on ? "Send the beat over OSC" : "Stop sending OSC", [&](LiveSettings& live) {
        if (on && !live.oscOut) live.oscOut = OscOutSettings{};
        if (!on) live.oscOut.reset();
    });
}

void setMidiPortOpen(EditorState& state, Demo& demo, const std::string& port, bool open) {
    editLiveSettings(state, demo, (open ? "Open MIDI port \"" : "Close MIDI port \"") + port + "\"",
                     [&](LiveSettings& live) {
                         // The search keeps a port from being listed twice and makes closing an
                         // unlisted one do nothing.
                         auto found = std::find(live.midiPorts.begin(), live.midiPorts.end(), port);
                         if (open && found == live.midiPorts.end()) live.midiPorts.push_back(port);
                         if (!open && found != live.midiPorts.end()) live.midiPorts.erase(found);
                     });
}

void removeLiveBinding(EditorState& state, Demo& demo, std::size_t index) {
    if (index >= demo.live.bindings.size()) return;
    // The label is built first, while the binding still exists. After the erase, later bindings
    // move down by one: removing index 1 of 4 turns 2 and 3 into 1 and 2.
    const std::string label = "Remove the binding of " + describeSource(demo.live.bindings[index].source);
    editLiveSettings(state, demo, label, [&](LiveSettings& live) {
        live.bindings.erase(live.bindings.begin() + static_cast<std::ptrdiff_t>(index));
    });
}

void setBindingHold(EditorState& state, Demo& demo, std::size_t index, bool hold) {
    // An index past the end is ignored, since the lambda indexes the list unchecked.
    if (index >= demo.live.bindings.size()) return;
    editLiveSettings(state, demo, hold ? "Hold live value" : "Release live value",
                     [&](LiveSettings& live) { live.bindings[index].hold = hold; });
}

}  // namespace velloran
