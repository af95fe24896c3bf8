#pragma once
// What the Rocket window's widgets do to the project, without ImGui. Settings change through
// editLiveSettings (one history entry each); key edits of a track are one entry each; imports
// are one entry with the tracks event they may create.

#include <cstdint>
#include <string>

#include "editor/EditorState.h"
#include "project/LiveSettings.h"

namespace velloran {

class Demo;
class RocketSync;
struct ControlPointList;

// "Serve Rocket demos": on with port 1338 on 127.0.0.1, or off.
void setRocketServing(EditorState& state, Demo& demo, bool on);
// An address typed into the window: empty (or 127.0.0.1 typed out) keeps the default.
void setRocketServeAddress(EditorState& state, Demo& demo, const std::string& address);
void setRocketServePort(EditorState& state, Demo& demo, int port);
// "Connect to a Rocket editor": on with 127.0.0.1:1338, or off.
void setRocketConnecting(EditorState& state, Demo& demo, bool on);
void setRocketConnectHost(EditorState& state, Demo& demo, const std::string& host);
void setRocketConnectPort(EditorState& state, Demo& demo, int port);
// Clamped to 1 .. MaxRowsPerBeat.
void setRowsPerBeat(EditorState& state, Demo& demo, int rowsPerBeat);
// Refuses (false) a binding without an event, a variable or a track name, or one already made.
bool addRocketBinding(EditorState& state, Demo& demo, const RocketBinding& binding);
void removeRocketBinding(EditorState& state, Demo& demo, std::size_t index);

// The track `name` of the project, or null.
ControlPointList* rocketTrack(Demo& demo, const std::string& name);
// A key at `row` (replacing one there) / its value / its interpolation / gone, as the tracker's
// editor edits keys. Each is one history entry; nothing happens for a track that is missing.
void setTrackKey(EditorState& state, Demo& demo, const std::string& track, int32_t row, float value,
                 uint8_t interpolation);
void setTrackKeyRow(EditorState& state, Demo& demo, const std::string& track, std::size_t point, int32_t row);
void deleteTrackKey(EditorState& state, Demo& demo, const std::string& track, std::size_t point);
// Creates an empty track (and the tracks event) as one entry; false when the name is empty or taken.
bool addRocketTrack(EditorState& state, Demo& demo, const std::string& name);

// "Export track files": the player's files in `folder`; the outcome on the status line and
// in Messages. Returns the files written.
int exportRocketTrackFiles(Demo& demo, const std::string& folder, const std::string& base);
// ".rocket" documents; the outcome on the status line and in Messages. False on failure.
bool importRocketFile(EditorState& state, Demo& demo, const std::string& path);
bool exportRocketFile(Demo& demo, const std::string& path);

// The edit the tracker's save command made while Velloran was its demo, into the history.
void recordRocketEdits(EditorState& state, Demo& demo, RocketSync& sync);

}  // namespace velloran
