#pragma once
// What the Live Control window's widgets do to the project, without ImGui. Every change of the
// project's live settings is one entry of the undo history; values that controllers send are
// never changed here (they are runtime state, session/LiveControl.h).

#include <functional>
#include <string>

#include "editor/EditorState.h"
#include "project/LiveSettings.h"

namespace velloran {

class Demo;
class LiveControl;

// Changes the project's live settings through `change`, as one history entry named `label`.
// Nothing is recorded when `change` leaves them as they were.
void editLiveSettings(EditorState& state, Demo& demo, const std::string& label,
                      const std::function<void(LiveSettings&)>& change);

// The edits live control made since the last frame (bindings made by Learn, recorded takes),
// each one entry of the history.
void recordLiveEdits(EditorState& state, Demo& demo, LiveControl& live);

// "Listen for OSC": on with the port 9000 on 127.0.0.1, or off.
void setOscListening(EditorState& state, Demo& demo, bool on);
// An address typed into the window: empty (or 127.0.0.1 typed out) keeps the default.
void setOscAddress(EditorState& state, Demo& demo, const std::string& address);
void setOscSending(EditorState& state, Demo& demo, bool on);
// Opens or closes a MIDI input port for this project.
void setMidiPortOpen(EditorState& state, Demo& demo, const std::string& port, bool open);
void removeLiveBinding(EditorState& state, Demo& demo, std::size_t index);
void setBindingHold(EditorState& state, Demo& demo, std::size_t index, bool hold);

}  // namespace velloran
