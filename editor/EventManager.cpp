/*
 * Draws the event window in two panes: a filtered list of the project's events on the left, and on
 * the right the selected event's properties, with its variables as rows, curve plots and point
 * tables. Each frame first drops a selection the project no longer holds, then draws the list, and
 * tells the right pane whether a click there changed the selection, so that the variables panel
 * starts afresh. State that must outlive a frame is kept in EditorState; widgets change the
 * project's objects in place and report it with markChanged. A list row brackets its edits with
 * its own FieldsEdit, while the properties pane is bracketed by one watch.
 */
#include "editor/EventManager.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "audio/AudioSample.h"
#include "editor/ControlPointEditing.h"
#include "editor/CurveCsv.h"
#include "editor/EditorState.h"
#include "editor/EventCommands.h"
#include "editor/FieldEdit.h"
#include "editor/HistoryCommands.h"
#include "editor/NumberChecks.h"
#include "editor/WindowText.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "render/Effect.h"
#include "render/FontTexture.h"
#include "render/UniformDef.h"
#include "session/Status.h"
#include "session/Transport.h"
#include "timeline/Event.h"
#include "timeline/EventGroup.h"

namespace velloran {

namespace {

// Step of the - and + buttons of a beat field, an eighth of a beat; ImGui takes the fast step
// instead while Ctrl is held.
constexpr float FloatStep = 0.125f;
constexpr float FloatFastStep = 1.0f;
// Without the terminating zero, which is why drawFilter makes its buffer one longer.
constexpr std::size_t NameCapacity = 255;
// Counted in bytes, as std::string counts; drawTextTable cuts a longer text back to this.
constexpr std::size_t TextPointCapacity = 4095;
// Samples per curve. The first and the last lie on the plot's two edges, so the distance between
// samples is the shown length divided by PlotSamples - 1.
constexpr int PlotSamples = 512;
constexpr float PlotEdgeGrip = 4.0f;  // height of the grip under a plot's lower edge
constexpr ImU32 OutsideSpanShade = 0x80000000;
// The three column offsets count from the window's left edge, as SameLine takes them.
// WidgetColumnX is also subtracted from the available width to get the slider width, so moving the
// widgets resizes them too.
constexpr float ValueColumnX = 182.0f;
constexpr float AutomateColumnX = 166.0f;
constexpr float WidgetColumnX = 234.0f;
constexpr ImU32 PointLineColour = 0x33999999;
constexpr ImU32 PointMarkColour = 0xCCFFFFFF;

float currentBeat() { return shell().currentBeat; }

// Takes a beat of the whole demo, so callers holding a point's beat add the event's start first.
// Without a transport the call does nothing.
void seek(float beat) {
    if (hasTransport()) transport().seekToBeat(beat);
}

// The list's and the tables' float fields, taken once typed (completedFloatField); `field`
// names the field in a refusal.
bool floatField(const char* label, float* value, float width, std::string_view field, const void* target = nullptr) {
    // The width holds for the next item alone, so it has to be set right before the field. Callers
    // that edit a local copy, as Start and Length do, pass the address of the project's field
    // behind it as `target`.
    ImGui::SetNextItemWidth(width);
    return completedFloatField(
        *value, field, [&](float& v) { return ImGui::InputFloat(label, &v, FloatStep, FloatFastStep, "%.3f"); },
        target);
}

// Keeps an event's end after its start once a beat field of it is finished.
auto spanCheck(EventSpanField field) {
    // `before` carries the beats from before the edit, so the correction can compare them with the
    // typed ones; `field` says which of the two the user changed.
    return [field](Event& event, const EventTiming& before) {
        return correctEventSpan(event, field, before.startBeat, before.endBeat);
    };
}

// Clears both kinds of selection. The selected names stay behind, which does no harm because they
// count only while the matching pointer is set.
void clearVariableSelection(EventManagerState& s) {
    s.selectedUniform = nullptr;
    s.selectedVariableFontTexture = nullptr;
}

// ---- Event list ------------------------------------------------------------------------------

void drawListButtons(Demo& demo, EventManagerState& s) {
    // Read before a possible deletion, so it is out of date after one; the early return below
    // keeps it from being used then.
    const int count = static_cast<int>(demo.events.size());
    const bool deleted = ImGui::Button("Delete");
    if (deleted && s.selectedEvent) deleteSelectedEvent(demo, s.selectedEvent);
    // Looked up after the deletion, because that may have changed the selection. It is negative
    // when nothing is selected, and then there is nothing to move.
    const int index = eventIndex(demo, s.selectedEvent);
    if (deleted || index < 0) return;
    // The buttons appear only where a move is possible: of three events, index 0 gets Down, index
    // 1 gets both and index 2 gets Up.
    if (index > 0) {
        ImGui::SameLine();
        if (ImGui::Button("Up")) moveSelectedEvent(demo, s.selectedEvent, -1);
    }
    if (index < count - 1) {
        ImGui::SameLine();
        if (ImGui::Button("Down")) moveSelectedEvent(demo, s.selectedEvent, +1);
    }
}

// The shell holds a single looping event, so the button offers to stop that one, whichever event
// is selected. `loop` is a reference to the shell's pointer, so assigning it takes effect at once;
// pressing Loop with nothing selected stores null and leaves looping off.
void drawLoopButton(const EventManagerState& s) {
    ImGui::SameLine();
    Event*& loop = shell().loopEvent;
    if (loop) {
        if (ImGui::Button(("Stop " + loop->name + "##loop").c_str())) loop = nullptr;
    } else if (ImGui::Button("Loop")) {
        loop = s.selectedEvent;
    }
}

void drawFilter(EventManagerState& view) {
    // std::string::copy writes no terminating zero. The buffer is zeroed and one longer than the
    // most that is copied, so the text ends properly even at full length.
    std::array<char, NameCapacity + 1> buffer{};
    view.eventFilter.copy(buffer.data(), NameCapacity);
    ImGui::SetNextItemWidth(150);
    if (ImGui::InputTextWithHint("##eventfilter", "Filter Events", buffer.data(), buffer.size()))
        view.eventFilter = buffer.data();
    ImGui::SameLine();
    // The list asks for its rows after this, so a cleared or newly typed filter already applies in
    // the same frame.
    if (ImGui::Button("Show All")) view.eventFilter.clear();
}

// The indices of the events the filter lets through, in the project's order.
std::vector<int> matchingEventRows(const Demo& demo, const std::string& filter) {
    std::vector<int> rows;
    rows.reserve(demo.events.size());
    for (std::size_t i = 0; i < demo.events.size(); ++i)
        if (eventMatchesFilter(demo.events[i]->name, filter)) rows.push_back(static_cast<int>(i));
    return rows;
}

// One row of the list; returns whether it selected its event.
bool drawEventRow(EditorState& state, Demo& demo, Event& event, int i) {
    EventManagerState& s = state.eventManager;
    bool selected = false;
    // The ID is the event's index in the project, not its place in the filtered list, so events of
    // the same name stay apart and a row keeps its ID when the filter changes.
    ImGui::PushID(i);
    // Built before any widget of the row can change the event, so it sees the values from before
    // the edit. Each widget that edits the event is followed by its own finish.
    FieldsEdit<Event, EventTiming, captureTiming> row(state.history, event);
    if (ImGui::Checkbox("##Visible", &event.visible)) markChanged(demo);
    row.finish(demo);
    ImGui::SameLine();
    // With nothing selected the first row is marked, as the list always showed it; only a
    // click selects.
    const bool marked = s.selectedEvent ? &event == s.selectedEvent : i == 0;
    if (ImGui::Selectable(event.name.c_str(), marked, 0, ImVec2(150, 16))) {
        s.selectedEvent = &event;
        selected = true;
    }
    ImGui::SameLine();
    // The field works on a copy because a new start goes through setEventStart and is not written
    // straight into the event.
    float start = event.startBeat;
    if (floatField("##Start", &start, 110, "Start", &event.startBeat)) {
        setEventStart(event, start);
        markChanged(demo);
    }
    // The span check is handed to finish and so belongs to the end of the edit, not to each step
    // on the way. It needs the field just drawn, so the call stays directly after it.
    row.finish(demo, spanCheck(EventSpanField::Start));
    // An audio sample event gets no End field here, and drawTypeSection gives it no Length field
    // either.
    if (event.type != EventType::AudioSample) {
        ImGui::SameLine();
        if (floatField("##End", &event.endBeat, 110, "End")) markChanged(demo);
        row.finish(demo, spanCheck(EventSpanField::End));
    }
    ImGui::PopID();
    return selected;
}

// Only the rows in view are drawn; the clipper adds the row of the field that has the keyboard
// wherever the list was scrolled since, so an edit finishes as it would in view.
bool drawEventList(EditorState& state, Demo& demo) {
    EventManagerState& view = state.eventManager;
    bool selectionChanged = false;
    ImGui::BeginChild("EventsLeft", ImVec2(450, 0), true);
    // The buttons come before the rows are fetched, so a deletion or move is done before any index
    // is used to reach an event.
    drawListButtons(demo, view);
    drawLoopButton(view);
    ImGui::Text("%d Event%s", static_cast<int>(demo.events.size()), plural(demo.events.size()));
    drawFilter(view);
    // A child of its own, so the rows scroll while the buttons and the filter stay in place.
    // EndChild has to be called for both children whatever BeginChild returned.
    ImGui::BeginChild("EventSelectables");
    const std::vector<int>& rows = view.shownRows.get(demo, demo.events.size(), view.eventFilter,
                                                      [&] { return matchingEventRows(demo, view.eventFilter); });
    ImGuiListClipper clipper;
    // The clipper works out from this one height which rows are in view, so every row must be
    // exactly this tall; a row with a second line would put the scrolling out of step.
    clipper.Begin(static_cast<int>(rows.size()), ImGui::GetFrameHeightWithSpacing());
    view.drawnEventRows = 0;
    while (clipper.Step()) {
        for (int r = clipper.DisplayStart; r < clipper.DisplayEnd; ++r) {
            // `r` is a place in the filtered list, `i` the event's index in the project. If the
            // filter lets through events 2 and 5, rows is {2, 5} and r = 1 draws event 5.
            const int i = rows[static_cast<std::size_t>(r)];
            if (drawEventRow(state, demo, *demo.events[static_cast<std::size_t>(i)], i)) selectionChanged = true;
            ++view.drawnEventRows;
        }
    }
    ImGui::EndChild();
    ImGui::EndChild();
    return selectionChanged;
}

// ---- Event properties ------------------------------------------------------------------------

void drawNameField(Demo& demo, Event& event) {
    ImGui::TextUnformatted("Name: ");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(150);
    // Holds a name only on the frame the typing is completed, so half-typed names do not reach the
    // project.
    if (auto typed = completedNameField("##event name", event.name, NameCapacity)) {
        const int index = eventIndex(demo, &event);
        if (index < 0) return;
        // Renaming goes by kind and index, hence the lookup above. The result is empty on success
        // and otherwise the message to show.
        const std::string refused = renameIfFree(demo, ObjectKind::Event, static_cast<std::size_t>(index), *typed);
        if (!refused.empty()) setStatus(refused, MessageSeverity::Warning);
    }
}

// Offers a new group and the project's existing ones. addEventToGroup refuses a group that the
// event would end up drawing inside itself, for example the group that a group event shows.
void drawAddToGroup(Demo& demo, Event& event) {
    if (!ImGui::BeginCombo("##Add to group", "Add to Group...")) return;
    if (ImGui::Selectable("Add to new Group...")) addEventToNewGroup(demo, event);
    for (std::size_t j = 0; j < demo.eventGroups.size(); ++j) {
        EventGroup& group = *demo.eventGroups[j];
        // Groups are told apart by index, since the name alone would give two groups of the same
        // name the same ID.
        ImGui::PushID(static_cast<int>(j));
        if (ImGui::Selectable(group.name.c_str()) && !addEventToGroup(demo, group, event)) {
            setStatus("\"" + event.name + "\" not added: group \"" + group.name + "\" would draw itself",
                      MessageSeverity::Warning);
        }
        ImGui::PopID();
    }
    ImGui::EndCombo();
}

// The project holds one camera control event, so ticking the box for one event takes control away
// from another. Unticking passes null.
void drawCameraControl(EditorState& state, Demo& demo, Event& event) {
    bool ticked = demo.cameraControlEvent == &event;
    if (ImGui::Checkbox("WSAD Camera Control", &ticked)) {
        setCameraControl(demo, ticked ? &event : nullptr, state.camera, currentBeat());
        // Makes both cameras equal after control has changed, so the call below starts from no
        // difference between them.
        state.cameraOnPath = state.camera;
    }
    // Asks the project again and not `ticked`, so a box ticked just now already counts in this
    // frame. followOrRecordCamera returning true means the event was changed.
    if (demo.cameraControlEvent == &event &&
        followOrRecordCamera(event, state.camera, state.cameraOnPath, currentBeat())) {
        markChanged(demo);
        noteCameraRecorded(state);
    }
}

// Begins with SameLine and so continues the row that drawTypeSection ended with its Edit button.
void drawTimingControls(Demo& demo, Event& event) {
    ImGui::SameLine();
    if (ImGui::Button("Go")) seek(event.startBeat);
    ImGui::SameLine();
    if (ImGui::Button("Cue")) shell().cueBeat = event.startBeat;
    // The length is not stored but derived from the two beats, and editing it moves the end alone.
    // An event from 16 to 24 shows 8; typing 12 puts the end at 28.
    float length = event.endBeat - event.startBeat;
    // IsItemDeactivated below asks about the last item drawn, so no other widget may come between
    // this field and that test.
    if (floatField("Length", &length, 110, "Length", &event.endBeat)) {
        event.endBeat = event.startBeat + length;
        markChanged(demo);
    }
    // Checked once finished, so that typing "12" does not stop at a length of 1 on the way.
    // The properties' watch records the result.
    if (ImGui::IsItemDeactivated()) {
        const std::string corrected = correctEventSpan(event, EventSpanField::Length, event.startBeat, event.endBeat);
        if (!corrected.empty()) {
            markChanged(demo);
            setStatus(corrected, MessageSeverity::Warning);
        }
    }
    ImGui::Text("cur. rel. beat: %f", currentBeat() - event.startBeat);
}

// Each kind of event names what it shows, with an Edit button that opens the matching manager
// window and selects the object there. The button is drawn even when the event refers to nothing,
// and the click is then ignored. Types without a case show no section.
void drawTypeSection(EditorState& state, Demo& demo, Event& event) {
    switch (event.type) {
        case EventType::Effect:
            ImGui::Text("renders Effect: %s", event.effect ? event.effect->name.c_str() : "(none)");
            ImGui::SameLine();
            if (ImGui::Button("Edit") && event.effect) {
                state.windows.showEffectManager = true;
                selectObject(state, demo, ObjectKind::Effect, event.effect);
            }
            drawTimingControls(demo, event);
            break;
        case EventType::AudioSample:
            ImGui::Text("Plays Audio Sample: %s", event.audioSample ? event.audioSample->name.c_str() : "(none)");
            ImGui::SameLine();
            if (ImGui::Button("Edit") && event.audioSample) {
                state.windows.showSampleManager = true;
                selectObject(state, demo, ObjectKind::AudioSample, event.audioSample);
            }
            ImGui::SameLine();
            if (ImGui::Button("Play") && event.audioSample) event.audioSample->play();
            break;
        case EventType::Group:
            ImGui::Text("renders Group: %s", event.group ? event.group->name.c_str() : "(none)");
            ImGui::SameLine();
            if (ImGui::Button("Edit") && event.group) {
                state.windows.showEventGroupManager = true;
                selectObject(state, demo, ObjectKind::EventGroup, event.group);
            }
            drawTimingControls(demo, event);
            break;
        default: break;
    }
}

void drawProperties(EditorState& state, Demo& demo, bool selectionChanged) {
    ImGui::BeginChild("Control points", ImVec2(0, 0), true);
    // Read after the list was drawn, so an event clicked in this frame shows its properties at
    // once.
    Event* event = state.eventManager.selectedEvent;
    // The shader editor's uniform dialog changes what the variables panel would list.
    if (event && !state.shaderEditor.uniformDialogOpen) {
        InspectorWatch<Event>& watch = state.watches.event;
        // Must come before every widget that can change the event and be matched by `after` behind
        // the last one; a change made outside the pair is not seen by this watch.
        watch.before(demo, event);
        drawNameField(demo, *event);
        drawAddToGroup(demo, *event);
        drawCameraControl(state, demo, *event);
        ImGui::Separator();
        drawTypeSection(state, demo, *event);
        ImGui::Separator();
        drawVariablesPanel(state, demo, *event, selectionChanged);
        // The last argument is true while a widget is held or a camera gesture is open, which
        // tells the watch that the edit is still going on.
        watch.after(demo, state.history, "Edit event", widgetHeld() || state.cameraGestureOpen);
    }
    ImGui::EndChild();
}

// ---- Variables panel ---------------------------------------------------------------------------

std::vector<std::string> markedKeys(const EventManagerState& view) {
    // Copied, so the Clear button can empty the set while the rest of the frame still works on
    // these keys. Unmarking a variable leaves its entry with false, so the flag must be tested and
    // not just the presence of the key.
    std::vector<std::string> keys;
    for (const auto& [key, marked] : view.keyframeSet)
        if (marked) keys.push_back(key);
    return keys;
}

void drawKeyframeTools(EditorState& state, Demo& demo, Event& event) {
    EventManagerState& view = state.eventManager;
    const std::vector<std::string> keys = markedKeys(view);
    if (keys.empty()) return;
    const float beat = currentBeat();
    // Points store beats relative to the event's start, while valueAt and seek take beats of the
    // demo. With the event starting at 16 and the playhead at 20, rel is 4.
    const float rel = beat - event.startBeat;
    bool changed = false;
    // Marks are by name and carry over to events that lack the variable: only "Add" creates it
    // (with its point); the other tools leave such an event as it is.
    auto forEachMarked = [&](auto edit) {
        // The edit stands before `|| changed` on purpose: the other way round, the first list that
        // changed would keep the remaining ones from being edited.
        for (const std::string& key : keys)
            if (ControlPointList* list = event.findVariable(key)) changed = edit(*list) || changed;
    };
    // The jump buttons follow the first marked variable alone. If the event lacks it, an empty
    // list stands in.
    const ControlPointList* first = event.findVariable(keys.front());
    const ControlPointList none;

    ImGui::TextUnformatted(" Keyframe ");
    ImGui::SameLine();
    if (ImGui::Button("Clear")) view.keyframeSet.clear();
    ImGui::SameLine();
    if (ImGui::Button("|<--")) seek(previousKeyframeBeat(first ? *first : none, event.startBeat, beat));
    ImGui::SameLine();
    if (ImGui::Button("-->|")) seek(nextKeyframeBeat(first ? *first : none, event.startBeat, beat));
    ImGui::SameLine();
    if (ImGui::Button("Add")) {
        for (const std::string& key : keys) {
            ControlPointList& list = event.variable(key);
            // The value is worked out before the point is added, so the new point takes the value
            // the variable has at this beat.
            addKeyframe(list, rel, event.valueAt(list, beat));
        }
        changed = true;
    }
    ImGui::SameLine();
    if (ImGui::Button("Delete")) forEachMarked([&](ControlPointList& list) { return deleteKeyframe(list, rel); });
    ImGui::SameLine();
    ImGui::SetNextItemWidth(100);
    if (ImGui::BeginCombo("##Bulk edit mode", "Mode")) {
        for (int32_t mode = 0; mode < static_cast<int32_t>(InterpolationModeLabels.size()); ++mode) {
            // No mode is shown as chosen, since the marked variables may differ. A pick counts as
            // a change even where a list already had that mode.
            if (!ImGui::Selectable(InterpolationModeLabels[mode])) continue;
            forEachMarked([&](ControlPointList& list) {
                list.mode = static_cast<InterpolationMode>(mode);
                return true;
            });
        }
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    ImGui::SetNextItemWidth(32);
    // The destination belongs to the window and not to the project, so editing it does not mark
    // the project changed. Move and Shift both use it.
    finiteFloatField(view.keyframeDestination, "dest.",
                     [](float& v) { return ImGui::InputFloat("dest.", &v, 0.0f, 0.0f, "%.3f"); });
    ImGui::SameLine();
    if (ImGui::Button("Move"))
        forEachMarked([&](ControlPointList& list) { return moveKeyframe(list, rel, view.keyframeDestination); });
    ImGui::SameLine();
    if (ImGui::Button("Shift"))
        forEachMarked([&](ControlPointList& list) { return shiftKeyframes(list, rel, view.keyframeDestination); });
    ImGui::SameLine();
    if (ImGui::Button("Level")) forEachMarked([&](ControlPointList& list) { return levelKeyframe(list, rel); });
    if (changed) markChanged(demo);
}

// What the rows of one frame share.
struct PanelFrame {
    float sliderWidth = 0;  // available width minus the widget column, measured once
    // Set by the first curve row of the frame. The fields below are meaningful only once it is
    // true, so readers test it first.
    bool anyPlot = false;
    float firstPlotTop = 0;
    float plotLeft = 0;
    float plotWidth = 0;
    PlotFrame firstFrame;  // beats of the first plot, for the current beat's line
};

// Value rows and text rows share one selection: choosing one kind clears the other, so drawTables
// shows at most one table.
void selectValueRow(EditorState& state, const VariableRow& row, bool editable) {
    EventManagerState& s = state.eventManager;
    s.selectedUniform = row.uniform;
    s.selectedVariableFontTexture = nullptr;
    state.eventManager.selectionEditable = editable;
    state.eventManager.selectedVariableName = row.key;
}

// The plot's lower edge: a grip just under it, in the gap to the next row; dragging it makes
// every plot taller or shorter.
void plotHeightGrip(PlotView& plots, ImVec2 min, ImVec2 max) {
    // The cursor is put back at the end, so the grip takes no room in the layout and the next row
    // starts where it would without it.
    const ImVec2 after = ImGui::GetCursorPos();
    ImGui::SetCursorScreenPos(ImVec2(min.x, max.y));
    ImGui::InvisibleButton("##plotheight", ImVec2(max.x - min.x, PlotEdgeGrip));
    const ImGuiIO& io = ImGui::GetIO();
    // The height is worked out from the press and not summed up frame by frame, so the edge stays
    // with the mouse after running into a limit. A plot 60 high, pulled 25 pixels down, becomes 85
    // before the clamp.
    if (ImGui::IsItemActivated()) plots.grabbedHeight = plots.height;
    if (ImGui::IsItemActive())
        plots.height = std::clamp(plots.grabbedHeight + io.MousePos.y - io.MouseClickedPos[ImGuiMouseButton_Left].y,
                                  PlotView::MinHeight, PlotView::MaxHeight);
    if (ImGui::IsItemHovered() || ImGui::IsItemActive()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
    ImGui::SetCursorPos(after);
}

// Dragging, adding and deleting points on a curve plot; a click away from the points seeks.
void editPlot(EditorState& state, Demo& demo, Event& event, ControlPointList& list, const std::string& key,
              const PlotFrame& frame, bool hovered) {
    EventManagerState& view = state.eventManager;
    const ImGuiIO& io = ImGui::GetIO();
    const bool snap = io.KeyShift;
    // A running drag is handled before `hovered` is looked at, so it goes on when the mouse leaves
    // the plot. The key ties it to one variable; the other plots of the frame skip this branch.
    if (view.draggedKey == key && view.draggedPoint >= 0) {
        // The drag ends on release, and also when the list has shrunk below the held index, which
        // would otherwise read past its end.
        if (!ImGui::IsMouseDown(ImGuiMouseButton_Left) ||
            static_cast<std::size_t>(view.draggedPoint) >= list.points.size()) {
            view.draggedKey.clear();
            view.draggedPoint = -1;
            return;
        }
        // ImGui reports dragging only once the mouse has moved past its threshold, so a plain
        // click on a point does not shift it.
        if (!ImGui::IsMouseDragging(ImGuiMouseButton_Left)) return;
        // The target is the point's place when grabbed plus the mouse's travel since, so the point
        // does not jump to the cursor. A point drawn at x 200, pressed at 203 with the mouse now
        // at 213, goes to 210.
        const ImVec2 grabbedAt = io.MouseClickedPos[ImGuiMouseButton_Left];
        const ControlPoint target = plotPointAt(frame, plotX(frame, view.grabbedBeat) + io.MousePos.x - grabbedAt.x,
                                                plotY(frame, view.grabbedValue) + io.MousePos.y - grabbedAt.y, snap);
        const ControlPoint& current = list.points[static_cast<std::size_t>(view.draggedPoint)];
        // Without this test, holding a point still would mark the project changed on each frame.
        if (target.beat != current.beat || target.value != current.value) {
            // The index is taken anew from the move, because a point dragged past a neighbour may
            // change its place in the list.
            view.draggedPoint = static_cast<std::ptrdiff_t>(
                movePlotPoint(list, static_cast<std::size_t>(view.draggedPoint), target.beat, target.value));
            markChanged(demo);
        }
        return;
    }
    if (!hovered) return;
    // Picked once, before anything below edits the list; the three mouse cases share the answer.
    const std::optional<std::size_t> picked = pickPlotPoint(list, frame, io.MousePos.x, io.MousePos.y);
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        // A left press in the plot also turns camera control off, so drawCameraControl neither
        // follows nor records until the box is ticked again.
        demo.cameraControlEvent = nullptr;
        if (picked) {
            view.draggedKey = key;
            view.draggedPoint = static_cast<std::ptrdiff_t>(*picked);
            view.grabbedBeat = list.points[*picked].beat;
            view.grabbedValue = list.points[*picked].value;
        } else {
            seek(plotBeatAt(frame, event.startBeat, io.MousePos.x));
        }
    }
    // ImGui reports the second press as a click too, so a double click away from the points both
    // seeks to that beat and adds a point there.
    if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) && !picked) {
        const ControlPoint point = plotPointAt(frame, io.MousePos.x, io.MousePos.y, snap);
        addPlotPoint(list, point.beat, point.value);
        markChanged(demo);
    }
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Right) && picked) {
        removeTablePoint(list, *picked);
        markChanged(demo);
    }
}

void drawCurve(EditorState& state, Demo& demo, Event& event, ControlPointList& list, const VariableRow& row,
               bool editable, PanelFrame& panel) {
    const UniformDef& uniform = *row.uniform;
    const TimelineViewState& view = state.timelineView;
    PlotView& plots = state.timelineView.plots;
    // Following shows the timeline's zoom; with the whole scale in view the plot keeps to the
    // event's span, where a short event's curve can be seen at all.
    const bool follow = plots.followTimeline && view.shownZoomed;
    const ImVec2 size(std::max(panel.sliderWidth, 1.0f), plots.height);
    // The plot only draws; a button under it owns the mouse, so pressing on the plot edits the
    // curve instead of moving the window.
    const ImVec2 at = ImGui::GetCursorPos();
    const ImVec2 screenAt = ImGui::GetCursorScreenPos();
    const PlotFrame frame =
        plotFrameOver(screenAt.x, screenAt.y, size.x, size.y, event.startBeat, event.endBeat, view.shown.start,
                      view.shown.beats, follow, uniform.minValue, uniform.maxValue);
    std::array<float, PlotSamples> samples{};
    // Beats outside the event hold its end values, shaded below.
    for (int i = 0; i < PlotSamples; ++i) {
        // Runs from firstBeat at i = 0 to firstBeat + length at i = 511. The frame counts beats
        // from the event's start, which is added because valueAt takes beats of the demo.
        const float beat = event.startBeat + frame.firstBeat + frame.length * static_cast<float>(i) / (PlotSamples - 1);
        // std::clamp needs its bounds in order, and an event's end can lie before its start while
        // a length is still being corrected; min and max keep the call valid then.
        samples[i] = event.valueAt(list, follow ? std::clamp(beat, std::min(event.startBeat, event.endBeat),
                                                             std::max(event.startBeat, event.endBeat))
                                                : beat);
    }
    ImGui::InvisibleButton("##plotarea", size, ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
    // Must be asked while the button is still the last item; after PlotLines it would refer to the
    // plot instead.
    const bool hovered = ImGui::IsItemHovered();
    ImGui::SetCursorPos(at);
    ImGui::PlotLines("##plot", samples.data(), PlotSamples, 0, nullptr, uniform.minValue, uniform.maxValue, size);
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    // Only the first plot leaves its place behind, which is enough for drawCurrentBeatLine to run
    // one line down through all the plots.
    if (!panel.anyPlot) {
        panel.anyPlot = true;
        panel.firstPlotTop = min.y;
        panel.plotLeft = min.x;
        panel.plotWidth = frame.width;
        panel.firstFrame = frame;
    }
    // The samples were taken above, so an edit made here moves the point marks in this frame and
    // the curve in the next.
    if (editable) editPlot(state, demo, event, list, row.key, frame, hovered);

    ImDrawList* draw = ImGui::GetWindowDrawList();
    // Points can lie at beats the plot does not show; the clip keeps their lines and marks from
    // running into the neighbouring columns.
    draw->PushClipRect(min, max, true);
    if (follow) {
        // Beat 0 is the event's start and spanLength its end. A plot showing beats 0 to 32 for an
        // event from 8 to 16 has its left quarter and its right half shaded.
        const float spanLeft = plotX(frame, 0.0f), spanRight = plotX(frame, frame.spanLength());
        if (spanLeft > min.x) draw->AddRectFilled(min, ImVec2(spanLeft, max.y), OutsideSpanShade);
        if (spanRight < max.x) draw->AddRectFilled(ImVec2(spanRight, min.y), max, OutsideSpanShade);
    }
    for (const ControlPoint& point : list.points) {
        const float x = plotX(frame, point.beat);
        draw->AddLine(ImVec2(x, min.y), ImVec2(x, max.y), PointLineColour);
        // A value outside the uniform's range is marked at the nearest edge, so its point stays
        // visible. The beat is not clamped.
        const float y = std::clamp(plotY(frame, point.value), min.y, max.y);
        draw->AddCircleFilled(ImVec2(x, y), 3.0f, PointMarkColour);
    }
    draw->PopClipRect();
    plotHeightGrip(plots, min, max);
}

// Draws one variable: an override box if it comes from a group's member, the name, then either a
// slider for a constant or a plot for a curve. Edits go into `list`, which may be a temporary that
// joins the event at the end of the row.
void drawValueRow(EditorState& state, Demo& demo, Event& event, int r, const VariableRow& row, PanelFrame& panel) {
    EventManagerState& view = state.eventManager;
    const UniformDef& uniform = *row.uniform;
    const bool groupRow = row.member != &event;
    const float beat = currentBeat();
    ImGui::PushID(r);
    bool overridden = isOverridden(event, row);
    if (groupRow) {
        if (ImGui::Checkbox("##override1", &overridden)) {
            setOverride(event, row, overridden);
            markChanged(demo);
        }
        ImGui::SameLine();
    }
    // Worked out after the checkbox, so ticking the override enables the row in the same frame.
    const bool disabled = groupRow && !overridden;
    ImGui::BeginDisabled(disabled);
    // A row whose variable is missing or empty shows the default (the uniform's, or the scene's
    // camera value) as a constant; the variable joins the event only when that row is edited, so
    // looking at an event never changes the saved project.
    ControlPointList scratch;
    const ControlPointList* existing = event.findVariable(row.key);
    // A camera row counts as missing only when the event has no such variable at all, and a row of
    // the event itself also when its list is empty. A group row is never missing; rowList supplies
    // its list.
    const bool missing = row.camera ? !existing : !groupRow && (!existing || existing->points.empty());
    if (missing) {
        // The temporary replaces the event's empty list as a whole if the row is edited, so the
        // repeat setting has to be carried over.
        if (existing) scratch.repeat = existing->repeat;
        setConstantVariable(scratch, uniform.defaultValue);
    }
    // The revision tells at the end of the row whether anything was edited. An edit here that does
    // not call markChanged would therefore be lost for a missing variable.
    const uint64_t revisionBefore = demo.revision;
    ControlPointList& list = missing ? scratch : rowList(event, row, scratch);

    // The key is checked before reading because operator[] would add an entry for every row drawn.
    const bool marked = view.keyframeSet.count(row.key) && view.keyframeSet.at(row.key);
    // Two points or more make a curve. With fewer the variable is a constant and gets the slider.
    const bool curve = list.points.size() >= 2;
    // Everything from ### on is the widget's whole ID, so it stays the same when [K] comes or
    // goes; the PushID above keeps the rows apart.
    const std::string label = row.key + (marked ? " [K]" : "") + "###variable";
    const ImVec2 size(groupRow ? 125.0f : 150.0f, curve ? state.timelineView.plots.height : 20.0f);
    // A plain click selects the row for the table below, while a click with Shift toggles its
    // keyframe mark and leaves the selection alone.
    if (ImGui::Selectable(label.c_str(), view.selectedUniform && view.selectedVariableName == row.key, 0, size)) {
        if (ImGui::GetIO().KeyShift) view.keyframeSet[row.key] = !marked;
        else selectValueRow(state, row, !disabled);
    }

    if (!curve) {
        if (marked) {
            ImGui::SameLine(ValueColumnX);
            ImGui::Text("%.3f", event.valueAt(list, beat));
        } else {
            ImGui::SameLine(AutomateColumnX);
            if (ImGui::Button("Automate")) {
                // Turns the constant into a curve, starting from the playhead's place within the
                // event. Selecting the row at once lets its table appear, since drawValueTable
                // needs at least two points.
                automate(list, beat - event.startBeat, uniform.defaultValue);
                selectValueRow(state, row, !disabled);
                markChanged(demo);
            }
        }
        ImGui::SameLine(WidgetColumnX);
        ImGui::SetNextItemWidth(panel.sliderWidth);
        float value = constantValue(list);
        if (finiteFloatField(value, row.key, [&](float& v) {
                return ImGui::SliderFloat("##Value1", &v, uniform.minValue, uniform.maxValue, "%.3f");
            })) {
            setConstant(list, value);
            markChanged(demo);
        }
    } else {
        ImGui::SameLine(ValueColumnX);
        ImGui::Text("%.3f", event.valueAt(list, beat));
        ImGui::SameLine(WidgetColumnX);
        drawCurve(state, demo, event, list, row, !disabled, panel);
        // A marked curve gets a second slider under its plot, for the last point at or before the
        // playhead. With points at 0 and 8 and the playhead at 5, it edits the point at 0; where
        // there is no such point, the slider is left out.
        if (marked) {
            if (ControlPoint* point = pointAtOrBefore(list, beat - event.startBeat)) {
                ImGui::SetCursorPosX(WidgetColumnX);
                ImGui::SetNextItemWidth(panel.sliderWidth);
                if (finiteFloatField(point->value, row.key, [&](float& v) {
                        return ImGui::SliderFloat("##ValueKF", &v, uniform.minValue, uniform.maxValue, "%.3f");
                    }))
                    markChanged(demo);
            }
        }
    }
    // Has to stay behind every use of `list`, which refers to the scratch being moved from here.
    if (missing && demo.revision != revisionBefore) event.controlPoints[row.key] = std::move(scratch);
    ImGui::EndDisabled();
    ImGui::PopID();
}

void drawTextRow(EditorState& state, Demo& demo, Event& event, int r, const VariableRow& row) {
    EventManagerState& s = state.eventManager;
    const bool groupRow = row.member != &event;
    // Value rows use the same row numbers, so this extra level keeps the IDs of the two kinds
    // apart.
    ImGui::PushID("text");
    ImGui::PushID(r);
    bool overridden = isOverridden(event, row);
    // The override is asked for again rather than taken from the row's start, because this also
    // runs right after the checkbox has set it.
    auto select = [&] {
        s.selectedVariableFontTexture = row.fontTexture;
        s.selectedUniform = nullptr;
        state.eventManager.selectedTextVariableName = row.key;
        state.eventManager.selectionEditable = !groupRow || isOverridden(event, row);
    };
    if (groupRow) {
        if (ImGui::Checkbox("##override2", &overridden)) {
            setOverride(event, row, overridden);
            markChanged(demo);
            // Ticking the override selects the row too, so the table for its text opens without a
            // second click.
            if (overridden) select();
        }
        ImGui::SameLine();
    }
    ImGui::BeginDisabled(groupRow && !overridden);
    if (ImGui::Selectable(row.key.c_str(), s.selectedVariableFontTexture == row.fontTexture &&
                                               state.eventManager.selectedTextVariableName == row.key))
        select();
    ImGui::EndDisabled();
    ImGui::PopID();
    ImGui::PopID();
}

// Drops a selected uniform or font texture that no row shows any more (the program or the
// effect changed since it was selected), so no table edits through a stale reference.
void dropStaleSelection(EventManagerState& s, const std::vector<VariableRow>& values,
                        const std::vector<VariableRow>& texts) {
    // The pointers are only compared, not followed, because what they point to may be gone. A
    // uniform must match by name as well, so the selection stays with the exact row it was made
    // on. This has to run before drawTables, which does follow them.
    if (s.selectedUniform && std::none_of(values.begin(), values.end(), [&](const VariableRow& row) {
            return row.uniform == s.selectedUniform && row.key == s.selectedVariableName;
        }))
        s.selectedUniform = nullptr;
    if (s.selectedVariableFontTexture && std::none_of(texts.begin(), texts.end(), [&](const VariableRow& row) {
            return row.fontTexture == s.selectedVariableFontTexture;
        }))
        s.selectedVariableFontTexture = nullptr;
}

void drawCurrentBeatLine(const Event& event, const PanelFrame& panel) {
    const float beat = currentBeat();
    // No line without a plot, nor when the playhead is outside the event.
    if (!panel.anyPlot || beat < event.startBeat || beat > event.endBeat) return;
    const float x = plotX(panel.firstFrame, beat - event.startBeat);
    // When the plots follow the timeline, the playhead can be inside the event and still outside
    // the beats shown.
    if (x < panel.plotLeft || x > panel.plotLeft + panel.plotWidth) return;
    // The cursor stands below the last row by now, so the line reaches from the top of the first
    // plot down past all the rows.
    const float bottom = ImGui::GetCursorScreenPos().y - 2.0f;
    ImGui::GetWindowDrawList()->AddLine(ImVec2(x, panel.firstPlotTop), ImVec2(x, bottom), IM_COL32_WHITE, 2.0f);
}

void drawTables(EditorState& state, Demo& demo, Event& event, const PanelFrame& panel) {
    EventManagerState& s = state.eventManager;
    EventManagerState& view = state.eventManager;
    if (!view.selectionEditable) return;
    const float width = panel.anyPlot ? panel.plotWidth : panel.sliderWidth;
    if (s.selectedUniform) {
        // The variable is looked up again because it joins the event only on its first edit; until
        // then there is no table. A constant shows none either.
        if (ControlPointList* list = event.findVariable(view.selectedVariableName))
            if (drawValueTable(*list, *s.selectedUniform, event, width, view.selectedVariableName)) markChanged(demo);
    }
    if (s.selectedVariableFontTexture) {
        const std::string& key = view.selectedTextVariableName;
        if (ControlPointList* list = event.findVariable(key)) {
            if (drawTextTable(state, *list, event, width, key)) markChanged(demo);
        } else {
            // An event that sets no text of this texture yet starts from the one it shows; the
            // variable is the event's once the text is edited.
            const FontTexture& texture = *s.selectedVariableFontTexture;
            ControlPointList scratch;
            // One point at the event's start. An empty preview text gives way to the texture's
            // name, so the table does not open with a blank text.
            scratch.points.push_back({0.0f, 0.0f, texture.previewText.empty() ? texture.name : texture.previewText});
            if (drawTextTable(state, scratch, event, width, key)) {
                event.controlPoints[key] = std::move(scratch);
                markChanged(demo);
            }
        }
    }
}

// The part of a table row that both tables share. The caller must have pushed the row's ID, as the
// labels are the same in each row. `changed` is set but not cleared, so one flag can collect a
// whole table's edits.
void drawRowSeekButtons(ControlPoint& point, const Event& event, const char* beatLabel, bool& changed) {
    if (ImGui::Button("Go")) seek(event.startBeat + point.beat);
    ImGui::SameLine();
    if (floatField(beatLabel, &point.beat, 150, "Beat")) changed = true;
    ImGui::SameLine();
    if (ImGui::Button("Current")) {
        // With the event starting at 16 and the playhead at 20, the point moves to beat 4. It
        // keeps its place in the list; the Sort button puts the points in order.
        point.beat = currentBeat() - event.startBeat;
        changed = true;
    }
}

}  // namespace

// The order matters. The keyframe tools come before the rows, so their edits show in the same
// frame; stale selections are dropped once the rows are known; and the beat line and the tables
// come last, since they need what the rows left in `panel`.
void drawVariablesPanel(EditorState& state, Demo& demo, Event& event, bool selectionChanged) {
    EventManagerState& s = state.eventManager;
    // Counts the variables the event itself stores. The rows below can be more, since they also
    // list variables still at their default.
    ImGui::Text("%i variables", static_cast<int>(event.controlPoints.size()));
    ImGui::SameLine();
    ImGui::Checkbox("Follow timeline", &state.timelineView.plots.followTimeline);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("The plots show the beats the timeline shows");
    drawKeyframeTools(state, demo, event);
    ImGui::Separator();
    // Done before any row is drawn, so the new event does not start with a variable or camera rows
    // kept from the event shown before.
    if (selectionChanged) {
        clearVariableSelection(s);
        state.eventManager.cameraRowDefinitions.clear();
    }

    PanelFrame panel;
    panel.sliderWidth = ImGui::GetContentRegionAvail().x - WidgetColumnX;
    std::vector<VariableRow> values = valueRows(event);
    // True while a widget or a plot point is held, which lets cameraRows know that an edit is
    // under way.
    const bool holding = widgetHeld() || state.eventManager.draggedPoint >= 0;
    for (VariableRow& row : cameraRows(event, state.eventManager.cameraRowDefinitions, holding))
        values.push_back(std::move(row));
    // The rows were collected before the loop, so a variable added by an edit in one row does not
    // change the list being walked.
    for (std::size_t r = 0; r < values.size(); ++r) {
        if (!values[r].heading.empty()) ImGui::TextDisabled("%s", values[r].heading.c_str());
        drawValueRow(state, demo, event, static_cast<int>(r), values[r], panel);
    }
    const std::vector<VariableRow> texts = textRows(event);
    for (std::size_t r = 0; r < texts.size(); ++r) drawTextRow(state, demo, event, static_cast<int>(r), texts[r]);
    dropStaleSelection(s, values, texts);
    drawCurrentBeatLine(event, panel);
    drawTables(state, demo, event, panel);
}

// Edits the list in place and returns whether it did; marking the project is left to the caller.
// Fewer than two points give no table.
bool drawValueTable(ControlPointList& list, const UniformDef& uniform, Event& event, float width,
                    const std::string& name) {
    if (list.points.size() < 2) return false;
    bool changed = false;
    ImGui::Separator();
    ImGui::Text("%i control points (Beat & Value)", static_cast<int>(list.points.size()));
    ImGui::SetNextItemWidth(100);
    if (ImGui::BeginCombo("Mode", interpolationModeLabel(static_cast<int32_t>(list.mode)).c_str())) {
        for (int32_t mode = 0; mode < static_cast<int32_t>(InterpolationModeLabels.size()); ++mode) {
            if (ImGui::Selectable(InterpolationModeLabels[mode], list.mode == static_cast<InterpolationMode>(mode))) {
                list.mode = static_cast<InterpolationMode>(mode);
                changed = true;
            }
        }
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    if (ImGui::Checkbox("Repeat", &list.repeat)) changed = true;
    ImGui::SameLine();
    if (ImGui::Button("Sort")) {
        sortByBeat(list);
        changed = true;
    }
    ImGui::SameLine();
    if (ImGui::Button("Export")) exportControlPoints(list, name, false);
    ImGui::SameLine();
    // The import runs only on a click, and the list counts as changed only if something was
    // imported.
    if (ImGui::Button("Import") && importControlPoints(list, name, false).imported) changed = true;

    // The deletion waits until after the loop: erasing inside it would shift the points under the
    // running index and leave `point` dangling.
    std::ptrdiff_t deleted = -1;
    for (std::size_t i = 0; i < list.points.size(); ++i) {
        ControlPoint& point = list.points[i];
        ImGui::PushID(static_cast<int>(i));
        drawRowSeekButtons(point, event, "##Beat2", changed);
        ImGui::SameLine();
        ImGui::SetNextItemWidth(width - 150);
        if (finiteFloatField(point.value, "Value", [&](float& v) {
                return ImGui::SliderFloat("##Value2", &v, uniform.minValue, uniform.maxValue, "%.3f");
            }))
            changed = true;
        ImGui::SameLine();
        if (ImGui::Button("Delete")) deleted = static_cast<std::ptrdiff_t>(i);
        ImGui::PopID();
    }
    if (deleted >= 0) {
        removeTablePoint(list, static_cast<std::size_t>(deleted));
        changed = true;
    }
    // The hidden suffix keeps this button apart from the keyframe tools' Add in the same window.
    // The value table and the text table can share it because they are not shown together.
    if (ImGui::Button("Add##controlpoint")) {
        // The point goes to the playhead's beat but to the end of the list, whatever its beat;
        // Sort brings it into order.
        list.points.push_back(ControlPoint{currentBeat() - event.startBeat, valueTableAddValue(list, uniform), {}});
        changed = true;
    }
    return changed;
}

// Returns whether the list was edited and leaves keeping it to the caller, which matters because
// drawTables may pass a temporary. Unlike the value table it is shown for a single point too, as
// one text is already worth editing.
bool drawTextTable(EditorState& state, ControlPointList& list, Event& event, float width, const std::string& name) {
    EventManagerState& view = state.eventManager;
    bool changed = false;
    ImGui::Separator();
    ImGui::Text("%i control points (Beat & Text)", static_cast<int>(list.points.size()));
    ImGui::SameLine();
    if (ImGui::Button("Sort")) {
        sortByBeat(list);
        changed = true;
    }
    ImGui::SameLine();
    if (ImGui::Button("Export")) exportControlPoints(list, name, true);
    ImGui::SameLine();
    if (ImGui::Button("Import") && importControlPoints(list, name, true).imported) changed = true;
    ImGui::SameLine();
    ImGui::SetNextItemWidth(32);
    // The factor is part of the window's state, so typing it changes no point; the two buttons
    // apply it.
    finiteFloatField(view.beatMultiplier, "Beat multiplier",
                     [](float& v) { return ImGui::InputFloat("##multiplier", &v, 0.0f, 0.0f, "%.3f"); });
    ImGui::SameLine();
    if (ImGui::Button("*")) {
        // Beats count from the event's start, so scaling stretches the timing from there: a factor
        // of 2 turns 0, 4, 8 into 0, 8, 16.
        scaleBeats(list, view.beatMultiplier);
        changed = true;
    }
    ImGui::SameLine();
    // Dividing by zero would turn every beat into infinity and lose the timing for good.
    if (ImGui::Button("/") && view.beatMultiplier != 0.0f) {
        // Division is scaling by the inverse: a factor of 4 scales by 0.25 and takes beat 8 to 2.
        scaleBeats(list, 1.0f / view.beatMultiplier);
        changed = true;
    }

    std::ptrdiff_t deleted = -1;
    for (std::size_t i = 0; i < list.points.size(); ++i) {
        ControlPoint& point = list.points[i];
        ImGui::PushID(static_cast<int>(i));
        drawRowSeekButtons(point, event, "##Beat3", changed);
        ImGui::SameLine();
        if (ImGui::InputTextMultiline("##currentvalue", &point.text, ImVec2(width - 150, 0))) {
            // The field edits the point's own string, which can grow freely while typing, so the
            // limit is applied after each edit.
            if (point.text.size() > TextPointCapacity) point.text.resize(TextPointCapacity);
            changed = true;
        }
        ImGui::SameLine();
        if (ImGui::Button("Delete")) deleted = static_cast<std::ptrdiff_t>(i);
        ImGui::PopID();
    }
    // Deferred for the same reason as in drawValueTable.
    if (deleted >= 0) {
        list.points.erase(list.points.begin() + deleted);
        changed = true;
    }
    if (ImGui::Button("Add##controlpoint")) {
        list.points.push_back(ControlPoint{currentBeat() - event.startBeat, 0.0f, {}});
        changed = true;
    }
    return changed;
}

// The stale check has to come first, since the list and the properties both use the selected
// event. The list is drawn before the properties so that a click or a deletion there already
// decides what the right pane shows.
void drawEventManager(EditorState& state, Demo& demo) {
    EventManagerState& s = state.eventManager;
    // A selection that is no longer in the project (another project was loaded) is dropped.
    if (s.selectedEvent && eventIndex(demo, s.selectedEvent) < 0) {
        s.selectedEvent = nullptr;
        clearVariableSelection(s);
    }
    const bool selectionChanged = drawEventList(state, demo);
    ImGui::SameLine();
    drawProperties(state, demo, selectionChanged);
}

}  // namespace velloran
