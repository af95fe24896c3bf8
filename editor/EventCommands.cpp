/*
 * Backs the event controls with plain functions over the project: deleting, swapping and grouping
 * events, building the rows of the variables panel, and tying the free camera to an event's
 * control points. The row builders hand out VariableRow values whose key and member decide, in
 * rowList and setOverride, whether a control point list comes from the event itself or from a
 * group member. Edits to the project's collections go through removeObject, swapObjects, addObject
 * and appendGroupMember, while control points are changed in place. The camera functions run once
 * per frame: followOrRecordCamera compares the camera with its last known state and then either
 * moves it along the path or calls recordCamera.
 */
#include "editor/EventCommands.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_set>

#include "editor/ControlPointEditing.h"
#include "editor/EditorState.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "render/Effect.h"
#include "render/Camera.h"
#include "render/FontTexture.h"
#include "render/Scene.h"
#include "render/ShaderProgram.h"
#include "render/UniformDef.h"
#include "timeline/Event.h"
#include "timeline/EventGroup.h"

namespace velloran {

int eventIndex(const Demo& demo, const Event* event) { return indexOfObject(demo.events, event); }

void deleteSelectedEvent(Demo& demo, Event*& selected) {
    const int index = eventIndex(demo, selected);
    if (index < 0) return;
    removeObject(demo, ObjectKind::Event, static_cast<std::size_t>(index));
    selected = nullptr;
}

void moveSelectedEvent(Demo& demo, const Event* selected, int direction) {
    const int index = eventIndex(demo, selected);
    const int other = index + direction;
    // The test on index is needed beside the one on other: an event that is not found gives -1,
    // and moving down from there gives 0, which would pass as a valid neighbour.
    if (index < 0 || other < 0 || other >= static_cast<int>(demo.events.size())) return;
    swapObjects(demo, ObjectKind::Event, static_cast<std::size_t>(index), static_cast<std::size_t>(other));
}

bool eventMatchesFilter(std::string_view name, std::string_view filter) {
    if (filter.empty()) return true;
    return !name.empty() && name.find(filter) != std::string_view::npos;
}

void setEventStart(Event& event, float startBeat) {
    event.startBeat = startBeat;
    // Other event types keep their end beat, so moving the start changes their length: a start
    // moved from 4 to 6 with the end at 8 leaves 2 beats. An audio sample started at 6 ends at 7.
    if (event.type == EventType::AudioSample) event.endBeat = startBeat + 1.0f;
}

EventGroup* addEventToNewGroup(Demo& demo, Event& event) {
    // The project owns the new group through the unique_ptr, while the group's member list holds
    // only a plain pointer to the event.
    return addObject(demo, std::make_unique<EventGroup>(freeName(demo, ObjectKind::EventGroup, event.name + " group"),
                                                        std::vector<Event*>{&event}));
}

bool wouldNestGroupInItself(const EventGroup& group, const Event& event) {
    if (event.type != EventType::Group || !event.group) return false;
    // Walks the groups reachable from the event with an explicit stack. If the event shows group B
    // and B has a group event of A, adding it to A pops B, pushes A, then finds A and returns
    // true.
    std::unordered_set<const EventGroup*> seen;
    std::vector<const EventGroup*> pending{event.group};
    while (!pending.empty()) {
        const EventGroup* current = pending.back();
        pending.pop_back();
        if (current == &group) return true;
        // A group reached by two routes is expanded once, which also ends the walk if the existing
        // groups already form a loop.
        if (!seen.insert(current).second) continue;
        for (const Event* member : current->events)
            if (member && member->type == EventType::Group && member->group) pending.push_back(member->group);
    }
    return false;
}

bool addEventToGroup(Demo& demo, EventGroup& group, Event& event) {
    if (wouldNestGroupInItself(group, event)) return false;
    appendGroupMember(demo, group, &event);
    return true;
}

namespace {

void appendUniformRows(std::vector<VariableRow>& rows, Event& member, const std::string& prefix) {
    if (!member.effect || !member.effect->program) return;
    // The row points at the program's own uniform definition, not a copy, so it must not outlive a
    // change to uniformDefs, and events using the same program share that definition.
    for (const auto& uniform : member.effect->program->uniformDefs)
        rows.push_back(VariableRow{prefix + uniform->name, &member, uniform.get(), nullptr, false, {}});
}

void appendTextRows(std::vector<VariableRow>& rows, Event& member, const std::string& prefix) {
    if (!member.effect) return;
    for (FontTexture* texture : member.effect->fontTextures)
        if (texture) rows.push_back(VariableRow{prefix + texture->name, &member, nullptr, texture, false, {}});
}

template <class Append>
std::vector<VariableRow> rowsOf(Event& event, Append append) {
    std::vector<VariableRow> rows;
    if (event.type == EventType::Effect) {
        append(rows, event, std::string());
    } else if (event.type == EventType::Group && event.group) {
        // Looks one level deep: group events among the members add no rows. A member "lights" with
        // a uniform "speed" gives the key "lights.speed", which keeps equal uniform names of
        // different members apart.
        for (Event* member : event.group->events)
            if (member && member->type == EventType::Effect) append(rows, *member, member->name + ".");
    }
    return rows;
}

// The member's own variable a row overrides: the key without the member's name.
std::string memberVariableName(const VariableRow& row) {
    // A row keyed "lights.speed" yields "speed", the name the member stores it under. Rows with
    // neither pointer come from cameraRows, where the key is already the variable's own name.
    if (row.uniform) return row.uniform->name;
    if (row.fontTexture) return row.fontTexture->name;
    return row.key;
}

}  // namespace

std::vector<VariableRow> valueRows(Event& event) { return rowsOf(event, appendUniformRows); }
std::vector<VariableRow> textRows(Event& event) { return rowsOf(event, appendTextRows); }

namespace {

float savedCameraField(const Event& event, std::size_t index) {
    const Scene* scene = event.effect ? event.effect->scene : nullptr;
    if (!scene || !scene->camera) return CameraDefinitionNames[index] == "camera_up_y" ? 1.0f : 0.0f;
    const Camera& camera = *scene->camera;
    const glm::vec3 vectors[3] = {camera.position, camera.direction, camera.up};
    // Relies on the nine names being ordered as x, y, z of position, direction and up: index 7
    // gives vector 2, component 1, the y of the up vector.
    return vectors[index / 3][static_cast<int>(index % 3)];
}

// Fits `definition`'s range round `values`, or, while `widenOnly`, widens it to hold them.
void fitRange(UniformDef& definition, const std::vector<float>& values, bool widenOnly, float margin) {
    // The list must not be empty. Both callers put a default value first, so the range always
    // takes in the default as well as the points.
    float low = values.front();
    float high = values.front();
    for (float value : values) {
        if (!std::isfinite(value)) continue;
        low = std::min(low, value);
        high = std::max(high, value);
    }
    // Non-finite values after the first are skipped above; a non-finite first value ends up here
    // and leaves the range as it was.
    if (!std::isfinite(low) || !std::isfinite(high)) return;
    // A quarter of the spread, but at least the margin, so that equal values still get a range
    // with some width. Values 0, 4 and 10 with margin 1 give a pad of 2.5 and a range of -2.5 to
    // 12.5.
    const float pad = std::max((high - low) * 0.25f, margin);
    if (!widenOnly) {
        definition.minValue = low - pad;
        definition.maxValue = high + pad;
        return;
    }
    // Each end moves only when a value passes it. With a range of -2.5 to 12.5, dragging a point
    // from 10 to 14 over a default of 0 makes the pad 3.5 and the upper end 17.5, while the lower
    // end stays.
    if (low < definition.minValue) definition.minValue = low - pad;
    if (high > definition.maxValue) definition.maxValue = high + pad;
}

}  // namespace

std::vector<VariableRow> cameraRows(Event& event, std::map<std::string, UniformDef>& definitions, bool holding) {
    std::vector<VariableRow> rows;
    if (event.type != EventType::Effect) return rows;
    const bool hasScene = event.effect && event.effect->scene;
    const ShaderProgram* program = event.effect ? event.effect->program : nullptr;
    for (std::size_t i = 0; i < cameraVariableNames.size(); ++i) {
        const std::string name(cameraVariableNames[i]);
        const ControlPointList* list = event.findVariable(name);
        if (!list && !hasScene) continue;
        if (program && std::any_of(program->uniformDefs.begin(), program->uniformDefs.end(),
                                   [&](const auto& def) { return def && def->name == name; }))
            continue;
        const float defaultValue = savedCameraField(event, i);
        std::vector<float> values{defaultValue};
        if (list)
            for (const ControlPoint& point : list->points) values.push_back(point.value);
        // A std::map keeps its elements in place when others are inserted, so the definition
        // pointers stored in earlier rows stay valid while this loop adds more.
        auto [it, fresh] = definitions.try_emplace(name, name, 0.0f, 1.0f, defaultValue);
        UniformDef& definition = it->second;
        // Refreshed on every call, since the scene's saved camera may have changed after the
        // definition was first made.
        definition.defaultValue = defaultValue;
        // Positions are in scene units, directions and up vectors around unit length.
        fitRange(definition, values, holding && !fresh, i < 3 ? 1.0f : 0.25f);
        rows.push_back(VariableRow{name, &event, &definition, nullptr, true, {}});
    }
    // An event without an effect has no uniforms to list: each of its value variables is a row
    // of its own (a sync tracker's tracks are such variables).
    if (event.effect) return rows;
    std::string group;
    for (const auto& [name, list] : event.controlPoints) {
        if (std::find(cameraVariableNames.begin(), cameraVariableNames.end(), name) != cameraVariableNames.end())
            continue;
        // A list with text in one of its points is not a value track, so it gets no slider row.
        if (std::any_of(list.points.begin(), list.points.end(), [](const ControlPoint& p) { return !p.text.empty(); }))
            continue;
        std::vector<float> values{0.0f};
        for (const ControlPoint& point : list.points) values.push_back(point.value);
        auto [it, fresh] = definitions.try_emplace(name, name, 0.0f, 1.0f, 0.0f);
        fitRange(it->second, values, holding && !fresh, 0.5f);
        rows.push_back(VariableRow{name, &event, &it->second, nullptr, true, {}});
        // Names sort by their group, so each group's tracks follow one another under it.
        const std::size_t colon = name.find(':');
        const std::string rowGroup = colon == std::string::npos ? std::string() : name.substr(0, colon);
        // The heading goes only on the first row of a run: "cam:x", "cam:y", "light:r" puts "cam"
        // on the first and "light" on the third. A name without a colon gets no heading.
        if (rowGroup != group && !rowGroup.empty()) rows.back().heading = rowGroup;
        group = rowGroup;
    }
    return rows;
}

void setOverride(Event& groupEvent, const VariableRow& row, bool overridden) {
    if (!overridden) {
        groupEvent.controlPoints.erase(row.key);
        return;
    }
    // A row of the event's own variable has nothing to override, so ticking does nothing there.
    if (!row.member || row.member == &groupEvent) return;
    const ControlPointList* own = row.member->findVariable(memberVariableName(row));
    // The override is a copy, so later edits to the member's variable do not reach it. A member
    // without the variable starts the override with an empty list.
    groupEvent.controlPoints[row.key] = own ? *own : ControlPointList{};
}

bool isOverridden(const Event& event, const VariableRow& row) {
    return row.member != &event && event.controlPoints.count(row.key) != 0;
}

ControlPointList& rowList(Event& event, const VariableRow& row, ControlPointList& empty) {
    if (row.member == &event || !row.member || isOverridden(event, row)) return event.variable(row.key);
    if (ControlPointList* own = row.member->findVariable(memberVariableName(row))) return *own;
    // Cleared on each use, because the caller's list may still hold points put into it through an
    // earlier row.
    empty = ControlPointList{};
    return empty;
}

void automate(ControlPointList& list, float relBeat, float defaultValue) {
    list.points.push_back(ControlPoint{relBeat, defaultValue, {}});
}

namespace {

// The camera's position on the event's recorded path at `currentBeat`. An axis without a
// variable, or without points, is 0 with `zeroMissing`, else it keeps its value; nothing is
// created either way.
void placeOnPath(Event& event, FreeCamera& camera, float currentBeat, bool zeroMissing) {
    for (int axis = 0; axis < 3; ++axis) {
        const ControlPointList* list = event.findVariable(cameraVariableNames[axis]);
        if (list && !list->points.empty()) camera.position[axis] = event.valueAt(*list, currentBeat);
        else if (zeroMissing) camera.position[axis] = 0.0f;
    }
}

bool sameCamera(const FreeCamera& a, const FreeCamera& b) {
    return a.position == b.position && a.rotation == b.rotation;
}

}  // namespace

void setCameraControl(Demo& demo, Event* event, FreeCamera& camera, float currentBeat) {
    demo.cameraControlEvent = event;
    if (!event) return;
    // A missing variable counts as an empty one (0) and is not created: ticking is no edit.
    placeOnPath(*event, camera, currentBeat, true);
}

bool followOrRecordCamera(Event& event, FreeCamera& camera, FreeCamera& onPath, float currentBeat) {
    bool changed = false;
    // The comparison is exact, so any movement or turn since the last call counts as flying. A
    // seek changes only the beat, leaves the two equal and takes the path branch.
    if (sameCamera(camera, onPath)) placeOnPath(event, camera, currentBeat, false);
    else changed = recordCamera(event, camera, currentBeat);
    // Must follow both branches: otherwise the step along the path just made would look like
    // flying on the next call and be written into the points.
    onPath = camera;
    return changed;
}

bool recordCamera(Event& event, const FreeCamera& camera, float currentBeat) {
    const float yaw = camera.rotation.y;
    // The direction is level and comes from the yaw alone: yaw 0 gives (0, 0, 1). Pitch is not
    // recorded, and the up variables are left untouched.
    const float values[6] = {camera.position.x, camera.position.y, camera.position.z, std::sin(yaw), 0.0f,
                             std::cos(yaw)};
    // Points are stored relative to the event's start: beat 20 in an event starting at 16 looks
    // for the last point at or before 4.
    const float relBeat = currentBeat - event.startBeat;
    bool changed = false;
    for (int i = 0; i < 6; ++i) {
        ControlPointList* list = event.findVariable(cameraVariableNames[i]);
        ControlPoint* point = list ? pointAtOrBefore(*list, relBeat) : nullptr;
        // Skipping equal values keeps the result false when nothing differs, so the caller does
        // not see an edit.
        if (!point || point->value == values[i]) continue;
        point->value = values[i];
        changed = true;
    }
    return changed;
}

}  // namespace velloran
