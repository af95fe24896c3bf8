#pragma once
// What the Event Manager's controls do to the project: the event list's buttons, group
// membership, overrides of group members' variables, the variables panel's rows and the free
// camera recording. Plain functions over the project; collection edits go through the project
// edits, in-place edits are marked by the caller.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "render/RenderContext.h"
#include "render/UniformDef.h"

namespace velloran {

class Demo;
class Event;
class EventGroup;
class FontTexture;
struct ControlPointList;

// The event's list index, or -1 when it is not in the project.
int eventIndex(const Demo& demo, const Event* event);

// "Delete": the selected event leaves the project, every group, the loop and the camera control.
void deleteSelectedEvent(Demo& demo, Event*& selected);
// "Up" (-1) / "Down" (+1): swaps the selected event with its neighbour; the selection follows.
void moveSelectedEvent(Demo& demo, const Event* selected, int direction);

// The list filter: case-sensitive, anywhere in the name; an empty name never matches. An empty
// filter shows every event.
bool eventMatchesFilter(std::string_view name, std::string_view filter);

// "##Start": an audio sample event keeps its one-beat length.
void setEventStart(Event& event, float startBeat);

// "Add to new Group...": a group "<event name> group" holding only the event, appended.
EventGroup* addEventToNewGroup(Demo& demo, Event& event);
// Whether adding `event` to `group` would make the group render itself: the event is a group
// event whose group is `group` or holds, through nested group events, a group event of it.
bool wouldNestGroupInItself(const EventGroup& group, const Event& event);
// A group's entry of "Add to Group...": appends the event to the group's members; refuses (and
// returns false) when that would nest the group in itself.
bool addEventToGroup(Demo& demo, EventGroup& group, Event& event);

// One row of the variables panel. For an effect event `member` is the event itself and `key`
// the uniform's or font texture's name; for a group event `member` is the effect member and
// `key` "member.name", the key of the override variable.
struct VariableRow {
    std::string key;
    Event* member = nullptr;
    UniformDef* uniform = nullptr;       // value rows
    FontTexture* fontTexture = nullptr;  // text rows
    bool camera = false;                 // a camera variable's row: shown also while the event lacks the variable
    std::string heading;                 // drawn above the row: the group of a "group:name" track that starts here
};
// The value rows (uniforms) and the text rows (font textures) of an effect or group event.
std::vector<VariableRow> valueRows(Event& event);
std::vector<VariableRow> textRows(Event& event);
// The camera rows of an effect event, after its uniform rows: one for each camera variable the
// event has, and for all nine when its effect has a scene, skipping names its program already
// lists as uniforms. A row's range and default live in `definitions` (kept by the caller across
// frames): the default is the scene's saved camera value (0, or 1 for camera_up_y, without
// one); the range is fitted round the values and follows them (a value undone takes its
// stretch with it), except while `holding` (a point or a slider is being dragged): then it only
// widens, so the scale does not move under the mouse.
// An effect event without an effect (the sync tracker's tracks event) gets a row, fitted the
// same way, for each of its other value variables.
std::vector<VariableRow> cameraRows(Event& event, std::map<std::string, UniformDef>& definitions, bool holding);

// "##override1" / "##override2": ticking copies the member's own variable (points, mode, repeat)
// into the group event under the row's key; unticking erases the key.
void setOverride(Event& groupEvent, const VariableRow& row, bool overridden);
// The list a row shows: the group event's override when it has one, else the member's own. A
// member without the variable shows `empty`, cleared, so showing it adds nothing to the member.
ControlPointList& rowList(Event& event, const VariableRow& row, ControlPointList& empty);
bool isOverridden(const Event& event, const VariableRow& row);

// "Automate": a constant gets a second point {relBeat, uniform default}, making it a curve.
void automate(ControlPointList& list, float relBeat, float defaultValue);

// Ticking "WSAD Camera Control": the event receives the camera from now on, and the free camera
// jumps to the event's recorded position at `currentBeat`. Null unticks.
void setCameraControl(Demo& demo, Event* event, FreeCamera& camera, float currentBeat);
// Writes the free camera into the last point at or before the current relative beat of each
// camera position and direction variable the event has (missing variables are not created,
// those without such a point are left). Returns whether a point changed.
bool recordCamera(Event& event, const FreeCamera& camera, float currentBeat);
// One frame of "WSAD Camera Control": a camera flown since `onPath` (the camera as this
// recording last left it) is written into the event's points (recordCamera); otherwise the
// camera follows the event's recorded path to the current beat, so seeking, scrubbing and
// playing show the path and never write it. Returns whether a point changed.
bool followOrRecordCamera(Event& event, FreeCamera& camera, FreeCamera& onPath, float currentBeat);

}  // namespace velloran
