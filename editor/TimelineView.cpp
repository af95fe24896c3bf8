#include "editor/TimelineView.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include <SDL_scancode.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <string>

#include "audio/SoundtrackWaveform.h"
#include "editor/EditorState.h"
#include "editor/EventCommands.h"
#include "editor/InspectedState.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "session/Clock.h"
#include "session/Transport.h"
#include "timeline/Event.h"

namespace velloran {

namespace {

constexpr float HandleRadius = 6.0f;
constexpr uint32_t RunningColor = 0xC8008000;  // green 128, alpha 200

// The visible height of the current window, whatever its scroll.
float windowTop() { return ImGui::GetWindowPos().y; }
float windowBottom() { return ImGui::GetWindowPos().y + ImGui::GetWindowSize().y; }

void verticalLine(float x, float top, float bottom, ImU32 color) {
    ImGui::GetWindowDrawList()->AddLine(ImVec2(x, top), ImVec2(x, bottom), color);
}

// The part of the rows region that is on screen: the region's own clip rectangle, which the UI
// library has already cut down to what its parents show.
ImRect visibleRows() { return ImGui::GetCurrentWindow()->InnerClipRect; }

// The waveform lies behind the rows: it is drawn into column 0's layer, which is merged below
// column 1's, clipped to column 1 within the visible rows, so scrolling the rows never carries
// it over the window's title or transport row. One line per pixel column at most.
void drawSoundtrackWaveform(SoundtrackWaveform& cache, const Demo& demo, const TimelineGeometry& g) {
    const Waveform* waveform = cache.of(demo.music.data, shell().audioSpec);
    if (!waveform || !(g.width >= 1.0f) || !(g.beatsShown() > 0.0f)) return;

    const ImRect rows = visibleRows();
    const float top = windowTop(), bottom = windowBottom();
    const float middle = 0.5f * (top + bottom), half = 0.5f * (bottom - top);
    const ImU32 color = ImGui::GetColorU32(ImGuiCol_Text, 0.15f);
    const int columns = static_cast<int>(std::min(g.width, 16384.0f));
    const Tempo& tempo = demo.tempo;

    const ImVec2 clipMin(std::max(g.left, rows.Min.x), std::max(top, rows.Min.y));
    const ImVec2 clipMax(std::min(g.left + g.width, rows.Max.x), std::min(bottom, rows.Max.y));
    if (clipMax.x <= clipMin.x || clipMax.y <= clipMin.y) return;
    ImGui::PushClipRect(clipMin, clipMax, false);
    for (int px = 0; px < columns; ++px) {
        const float fromBeat = g.beatOfX(g.left + static_cast<float>(px));
        const float toBeat = g.beatOfX(g.left + static_cast<float>(px + 1));
        const double fromMs = musicMsOfBeat(fromBeat, tempo.bpm, tempo.beatOffset);
        const double toMs = std::max<double>(musicMsOfBeat(toBeat, tempo.bpm, tempo.beatOffset), fromMs + 1.0);
        const auto peak = waveform->peakBetween(fromMs, toMs);
        if (!peak) continue;
        const float x = g.left + px + 0.5f;
        const float y0 = middle - peak->high * half;
        const float y1 = std::max(middle - peak->low * half, y0 + 1.0f);
        verticalLine(x, y0, y1, color);
    }
    ImGui::PopClipRect();
}

// Idle, highlighted while the mouse is on it, and the selected events' own colour.
ImGuiCol rowColour(const TimelineFrame& f, bool hot) {
    if (hot) return ImGuiCol_ButtonHovered;
    return f.rowSelected ? ImGuiCol_ButtonActive : ImGuiCol_Button;
}

// Follows one handle or the bar through a drag; true when it moved the span to `result`.
bool followDrag(EditorState& state, const char* id, DragPart part, const BeatSpan& values, const void* owner,
                bool dragging, BeatSpan& result) {
    TimelineDrag& drag = state.timelineDrag;
    TimelineFrame& f = state.timeline.frame;
    const ImGuiID widget = ImGui::GetID(id);
    if (!ImGui::IsItemActive()) return false;

    if (ImGui::IsItemActivated() || !drag.holds(widget, owner)) {
        drag.begin(widget, owner, values, part);
        f.pressedOwner = owner;
        f.pressedPart = part;
    } else {
        drag.move(ImGui::GetIO().MouseDelta.x);
    }
    // A selection's bar drag moves every selected event at once, after the rows (moveCarried).
    if (!dragging || !drag.carried.empty()) return false;

    const BeatSpan moved = drag.drag.span(f.geometry, f.snapStep);
    if (moved == values) return false;
    result = moved;
    return true;
}

// A handle: a 12 x 12 invisible button centred on its beat, a tooltip and a guide while the
// mouse is on it, and a filled circle. True when it is hovered or active.
bool drawHandle(EditorState& state, const char* id, DragPart part, float beat, float top, const BeatSpan& values,
                const void* owner, bool dragging, BeatSpan& result, bool& changed) {
    const ImVec2 centre(state.timeline.frame.geometry.xOfBeat(beat), top + HandleRadius);
    ImGui::SetCursorScreenPos(ImVec2(centre.x - HandleRadius, centre.y - HandleRadius));
    ImGui::InvisibleButton(id, ImVec2(2 * HandleRadius, 2 * HandleRadius));
    const bool hot = ImGui::IsItemActive() || ImGui::IsItemHovered();
    if (followDrag(state, id, part, values, owner, dragging, result)) changed = true;
    if (hot) {
        ImGui::SetTooltip("%f", beat);
        verticalLine(centre.x, windowTop(), windowBottom(), ImGui::GetColorU32(ImGuiCol_SeparatorActive));
    }
    ImGui::GetWindowDrawList()->AddCircleFilled(centre, HandleRadius,
                                                ImGui::GetColorU32(rowColour(state.timeline.frame, hot)));
    return hot;
}

// Where a drag's edit of an event reaches the project.
void storeDraggedSpan(Demo& demo, Event& event, BeatSpan span) {
    if (applyEventSpan(event, span)) markChanged(demo);
}

// A drag just ended: the beats of every event it moved, from the press to the release, are
// one entry of the history.
void recordFinishedDrag(EditHistory& history, Demo& demo, const std::vector<CarriedEvent>& moved) {
    history.beginGesture();
    const auto changed = std::count_if(moved.begin(), moved.end(), [](const CarriedEvent& c) {
        return c.event->startBeat != c.origin.start || c.event->endBeat != c.origin.end;
    });
    if (changed > 1)
        history.nameGesture("Move " + countedObjects(static_cast<std::size_t>(changed), ObjectKind::Event));
    for (const CarriedEvent& carried : moved) {
        Event& event = *carried.event;
        const BeatSpan origin = carried.origin;
        const std::string label = describeChange(event, EventTiming{origin.start, origin.end, event.visible},
                                                 EventTiming{event.startBeat, event.endBeat, event.visible});
        history.recordValue(demo, label, event.startBeat, origin.start);
        history.recordValue(demo, label, event.endBeat, origin.end);
    }
    history.endGesture(demo);
}

}  // namespace

bool timelineEvent(EditorState& state, const char* label, BeatSpan& values, const void* owner) {
    TimelineFrame& f = state.timeline.frame;
    f.row += 1;
    if (f.rowCount > 0 && (f.row < f.clipStart || f.row >= f.clipEnd)) return false;

    ImGui::TextUnformatted(label);
    ImGui::NextColumn();
    const ImVec2 rowStart = ImGui::GetCursorScreenPos();
    const float top = rowStart.y;
    const bool dragging = ImGui::IsMouseDragging(ImGuiMouseButton_Left);

    ImGui::PushID(label);
    BeatSpan result = values;
    bool changed = false;
    bool hot = drawHandle(state, "0", DragPart::Start, values.start, top, values, owner, dragging, result, changed);
    hot |= drawHandle(state, "1", DragPart::End, values.end, top, values, owner, dragging, result, changed);

    // A span shorter than its two handles has no bar: a button cannot be empty or inside out.
    const float barLeft = f.geometry.xOfBeat(values.start) + HandleRadius;
    const float barRight = f.geometry.xOfBeat(values.end) - HandleRadius;
    if (barRight - barLeft >= 1.0f) {
        ImGui::SetCursorScreenPos(ImVec2(barLeft, top + 3.0f));
        ImGui::InvisibleButton("-1", ImVec2(barRight - barLeft, 6.0f));
        const bool barHot = ImGui::IsItemActive() || ImGui::IsItemHovered();
        if (followDrag(state, "-1", DragPart::Bar, values, owner, dragging, result)) changed = true;
        ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(barLeft, top + 3.0f), ImVec2(barRight, top + 9.0f),
                                                  ImGui::GetColorU32(rowColour(f, barHot)));
        if (f.rowSelected)
            ImGui::GetWindowDrawList()->AddRect(ImVec2(barLeft - 1.0f, top + 2.0f),
                                                ImVec2(barRight + 1.0f, top + 10.0f),
                                                ImGui::GetColorU32(ImGuiCol_Text));
        hot |= barHot;
    }
    ImGui::PopID();

    ImGui::SetCursorScreenPos(ImVec2(rowStart.x, top + f.lineHeight));
    if (changed) values = result;
    if (hot) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeAll);
    ImGui::NextColumn();
    return changed;
}

void endTimeline(const EditorState& state, int gridLineCount, float currentBeat, uint32_t runningColor) {
    const TimelineFrame& f = state.timeline.frame;
    const TimelineGeometry& g = f.geometry;
    if (f.rowCount > 0) ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (f.rowCount - f.clipEnd) * f.lineHeight);

    ImGui::NextColumn();
    const float gridTop = ImGui::GetWindowPos().y + ImGui::GetWindowContentRegionMin().y;
    const ImU32 border = ImGui::GetColorU32(ImGuiCol_Border);
    const ImU32 marker = ImGui::GetColorU32(ImGuiCol_SeparatorActive);
    auto inView = [&g](float x) { return x >= g.left - 0.5f && x <= g.left + g.width + 0.5f; };
    for (int i = 1; i <= gridLineCount; ++i) {
        const float x = g.xOfBeat(i * f.timelineMax / gridLineCount);
        if (inView(x)) verticalLine(x, gridTop, windowBottom(), border);
    }
    if (showsBeatMarker(currentBeat, f.timelineMax) && inView(g.xOfBeat(currentBeat)))
        verticalLine(g.xOfBeat(currentBeat), gridTop, windowBottom(), marker);

    ImGui::Columns(1);
    ImGui::PopStyleColor();
    ImGui::EndChild();

    // Progress bar under the rows, in the outer region.
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 cursor = ImGui::GetCursorScreenPos();
    const float x0 = cursor.x + f.column1Offset, x1 = x0 + g.width;
    const float barTop = cursor.y, barBottom = cursor.y + f.lineHeight;
    const float rounding = ImGui::GetStyle().ScrollbarRounding;
    const ImU32 idle = ImGui::GetColorU32(ImGuiCol_Button);
    const ProgressFill fill = progressOf(currentBeat, f.timelineMax);
    if (!fill.split) {
        draw->AddRectFilled(ImVec2(x0, barTop), ImVec2(x1, barBottom), fill.running > 0.0f ? runningColor : idle,
                            rounding);
    } else {
        const float xc = x0 + fill.running * g.width;
        draw->AddRectFilled(ImVec2(x0, barTop), ImVec2(xc, barBottom), runningColor, rounding,
                            ImDrawFlags_RoundCornersTopLeft | ImDrawFlags_RoundCornersBottomRight);
        draw->AddRectFilled(ImVec2(xc, barTop), ImVec2(x1, barBottom), idle, rounding,
                            ImDrawFlags_RoundCornersTopRight | ImDrawFlags_RoundCornersBottomLeft);
        draw->AddLine(ImVec2(xc, barTop), ImVec2(xc, barBottom), marker);
    }

    const ImU32 text = ImGui::GetColorU32(ImGuiCol_Text);
    char label[64];
    for (int i = 0; i < gridLineCount; ++i) {
        std::snprintf(label, sizeof label, "%.2f", i * f.timelineMax / gridLineCount);
        draw->AddText(ImVec2(x0 + g.width * i / gridLineCount, barTop), text, label);
    }
    // Not an item: the caller still asks whether the "Timeline" region is the hovered item.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + f.lineHeight);
}

namespace {

constexpr float RulerLines = 1.5f;          // the ruler's height in text lines
constexpr float ZoomPerWheelStep = 0.8f;    // Ctrl+wheel: beats in view per notch
constexpr float ScrollPerWheelStep = 0.1f;  // Shift+wheel: share of the view per notch
constexpr float MinThumbWidth = 8.0f;

// What a person does to the events with the mouse on the rows: a press on a handle or bar
// selects (the Event Manager follows); a bar drag on a selected event carries the selection.
void pressedEvent(EditorState& state, Demo& demo, Event& event, DragPart part) {
    EventSelection& selection = state.timelineSelection;
    const bool toggle = ImGui::GetIO().KeyCtrl;
    const bool wasSelected = isSelected(selection, &event);
    clickSelect(selection, &event, toggle);
    TimelineDrag& drag = state.timelineDrag;
    drag.narrowOnRelease = !toggle && wasSelected && selection.size() > 1;
    if (isSelected(selection, &event) && state.eventManager.selectedEvent != &event)
        selectObject(state, demo, ObjectKind::Event, &event);
    if (part != DragPart::Bar || !isSelected(selection, &event) || selection.size() < 2) return;
    drag.carried.clear();
    for (Event* selected : selection) drag.carried.push_back({selected, {selected->startBeat, selected->endBeat}});
}

// The selection's bar drag: every carried event moved by the same amount.
void moveCarried(EditorState& state, Demo& demo) {
    TimelineDrag& drag = state.timelineDrag;
    if (!drag.active || drag.carried.empty() || !ImGui::IsMouseDragging(ImGuiMouseButton_Left)) return;
    std::vector<BeatSpan> origins;
    std::size_t leader = 0;
    for (std::size_t i = 0; i < drag.carried.size(); ++i) {
        if (eventIndex(demo, drag.carried[i].event) < 0) {  // gone with a load: the drag ends
            drag = {};
            return;
        }
        if (drag.carried[i].event == drag.owner) leader = i;
        origins.push_back(drag.carried[i].origin);
    }
    const TimelineFrame& f = state.timeline.frame;
    const std::vector<BeatSpan> moved =
        moveTogether(origins, leader, f.geometry.beatsOfPixels(drag.drag.pixels()), f.timelineMax, f.snapStep);
    bool changed = false;
    for (std::size_t i = 0; i < moved.size(); ++i) changed |= applyEventSpan(*drag.carried[i].event, moved[i]);
    if (changed) markChanged(demo);
}

// The drag that was active before the rows were drawn ended during them: one history entry.
void finishDrag(EditorState& state, Demo& demo, const TimelineDrag& before) {
    const TimelineDrag& drag = state.timelineDrag;
    if (!before.active || drag.active) return;
    std::vector<CarriedEvent> moved = before.carried;
    if (moved.empty()) {
        const int index = indexOfObject(demo.events, static_cast<const Event*>(before.owner));
        if (index >= 0) moved.push_back({demo.events[static_cast<std::size_t>(index)].get(), before.drag.origin()});
    }
    std::erase_if(moved, [&](const CarriedEvent& c) { return eventIndex(demo, c.event) < 0; });
    recordFinishedDrag(state.history, demo, moved);
    // A click without a drag on one event of a selection selects that event alone.
    if (before.narrowOnRelease && before.drag.pixels() == 0.0f) {
        const int index = indexOfObject(demo.events, static_cast<const Event*>(before.owner));
        if (index >= 0) state.timelineSelection.assign(1, demo.events[static_cast<std::size_t>(index)].get());
    }
}

// The empty rows: one item behind the rows' widgets, which take the mouse where they are. It is
// submitted before the columns begin, whose clip would hide it from the mouse over column 1.
struct RowsPress {
    bool activated = false;
    bool held = false;
    ImRect area;
};

RowsPress rowsItem() {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    RowsPress press;
    press.area = visibleRows();
    const ImGuiID id = window->GetID("##rows");
    if (!ImGui::ItemAdd(press.area, id)) return press;
    bool hovered = false;
    const ImGuiButtonFlags flags = static_cast<int>(ImGuiButtonFlags_MouseButtonLeft) |
                                   static_cast<int>(ImGuiButtonFlags_PressedOnClick) |
                                   static_cast<int>(ImGuiButtonFlags_AllowItemOverlap);
    ImGui::ButtonBehavior(press.area, id, &hovered, &press.held, flags);
    press.activated = ImGui::IsItemActivated();
    ImGui::SetItemAllowOverlap();
    return press;
}

// A press on the empty rows seeks; dragging from there draws a rectangle that selects the bars
// it touches; a click there without Ctrl empties the selection.
void rowsBackground(EditorState& state, Demo& demo, Transport& transport, const RowsPress& press, float rowsTop) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    TimelineViewState& view = state.timelineView;
    const TimelineFrame& f = state.timeline.frame;
    const ImGuiIO& io = ImGui::GetIO();
    if (press.activated) {
        view.rectangleFromX = io.MousePos.x;
        view.rectangleFromY = io.MousePos.y;
        view.rectangleActive = true;
        transport.seekToBeat(seekBeatOfClick(io.MousePos.x, f.geometry));
    }
    if (view.rectangleActive && press.held) {
        if (ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
            // Over both columns: the names' column clip would hide most of it.
            const ImVec2 from(view.rectangleFromX, view.rectangleFromY);
            window->DrawList->PushClipRect(press.area.Min, press.area.Max, false);
            window->DrawList->AddRectFilled(from, io.MousePos, ImGui::GetColorU32(ImGuiCol_TextSelectedBg));
            window->DrawList->AddRect(from, io.MousePos, ImGui::GetColorU32(ImGuiCol_NavHighlight));
            window->DrawList->PopClipRect();
        }
        return;
    }
    if (view.rectangleActive && !press.held) {
        view.rectangleActive = false;
        const ScreenRect rect{view.rectangleFromX, view.rectangleFromY, io.MousePos.x, io.MousePos.y};
        const bool dragged =
            std::abs(rect.x1 - rect.x0) > io.MouseDragThreshold || std::abs(rect.y1 - rect.y0) > io.MouseDragThreshold;
        EventSelection& selection = state.timelineSelection;
        if (dragged)
            rectangleSelect(selection, eventsInRectangle(demo, rect, f.geometry, rowsTop, f.lineHeight), io.KeyCtrl);
        else if (!io.KeyCtrl) selection.clear();
    }
}

// The ruler's marks: ticks and labels, the end beat, the cue point and the current beat.
void drawRuler(const ImRect& ruler, const TimelineGeometry& g, BeatRange range, float endBeat) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->PushClipRect(ruler.Min, ruler.Max, true);
    draw->AddRectFilled(ruler.Min, ruler.Max, ImGui::GetColorU32(ImGuiCol_FrameBg));
    const ImU32 tickColour = ImGui::GetColorU32(ImGuiCol_TextDisabled);
    const ImU32 textColour = ImGui::GetColorU32(ImGuiCol_Text);
    const float height = ruler.GetHeight();
    for (const RulerTick& tick : rulerTicks(range, g.width)) {
        const float x = std::floor(g.xOfBeat(tick.beat)) + 0.5f;
        const float length = tick.labelled ? height : (tick.bar ? 0.5f * height : 0.25f * height);
        draw->AddLine(ImVec2(x, ruler.Max.y - length), ImVec2(x, ruler.Max.y), tick.labelled ? textColour : tickColour);
        if (tick.labelled) draw->AddText(ImVec2(x + 3.0f, ruler.Min.y), textColour, beatLabel(tick.beat).c_str());
    }
    auto mark = [&](float beat, ImU32 colour, bool line) {
        const float x = g.xOfBeat(beat);
        if (x < ruler.Min.x - 6.0f || x > ruler.Max.x + 6.0f) return;
        const float bottom = ruler.Max.y;
        draw->AddTriangleFilled(ImVec2(x - 5.0f, bottom - 8.0f), ImVec2(x + 5.0f, bottom - 8.0f), ImVec2(x, bottom),
                                colour);
        if (line) draw->AddLine(ImVec2(x, ruler.Min.y), ImVec2(x, bottom), colour, 2.0f);
    };
    if (endBeat >= 0.0f) mark(endBeat, ImGui::GetColorU32(ImGuiCol_PlotLinesHovered), true);
    mark(shell().cueBeat, ImGui::GetColorU32(ImGuiCol_PlotHistogram), false);
    mark(shell().currentBeat, ImGui::GetColorU32(ImGuiCol_SeparatorActive), true);
    draw->PopClipRect();
}

// Pressing and dragging on the ruler scrubs: the playback holds while the mouse is down and the
// current beat follows it, so the picture shows the beat under the mouse; on release the music
// is set to that place and plays on if it was playing.
void scrubRuler(EditorState& state, Transport& transport, const ImRect& ruler, const TimelineGeometry& g) {
    TimelineViewState& view = state.timelineView;
    ImGui::SetCursorScreenPos(ruler.Min);
    ImGui::InvisibleButton("##ruler", ruler.GetSize());
    const float beat = std::clamp(g.beatOfX(ImGui::GetIO().MousePos.x), 0.0f, std::max(g.timelineMax, 0.0f));
    Tempo* tempo = transport.tempo();
    if (ImGui::IsItemActivated()) {
        view.scrubbing = true;
        view.resumeAfterScrub = !tempo->paused;
        if (!tempo->paused) transport.togglePlay();
    }
    if (view.scrubbing && ImGui::IsItemActive()) {
        shell().currentBeat = beat;
    } else if (view.scrubbing) {
        view.scrubbing = false;
        transport.seekToBeat(beat);
        if (view.resumeAfterScrub && tempo->paused) transport.togglePlay();
    }
    if (ImGui::IsItemHovered() || ImGui::IsItemActive()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
}

// The horizontal scrollbar under the ruler: the thumb shows the beats in view on the whole
// scale; dragging it scrolls, a press beside it centres the view there.
void scrollbar(EditorState& state, const ImRect& bar, const TimelineGeometry& g) {
    TimelineViewState& view = state.timelineView;
    ImGui::SetCursorScreenPos(bar.Min);
    ImGui::InvisibleButton("##hscroll", bar.GetSize());
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(bar.Min, bar.Max, ImGui::GetColorU32(ImGuiCol_ScrollbarBg));
    if (!(g.timelineMax > 0.0f) || !(bar.GetWidth() > 0.0f)) return;
    const BeatRange range = visibleRange(view, g.timelineMax);
    const float pixelsPerBeat = bar.GetWidth() / g.timelineMax;
    const float thumbWidth = std::max(range.beats * pixelsPerBeat, MinThumbWidth);
    const float travel = std::max(bar.GetWidth() - thumbWidth, 1.0f);
    const float room = std::max(g.timelineMax - range.beats, 0.0f);
    const float thumbLeft = bar.Min.x + (room > 0.0f ? range.start / room : 0.0f) * travel;
    const ImGuiIO& io = ImGui::GetIO();
    if (ImGui::IsItemActivated()) {
        const bool onThumb = io.MousePos.x >= thumbLeft && io.MousePos.x <= thumbLeft + thumbWidth;
        view.thumbGrab = onThumb ? io.MousePos.x - thumbLeft : 0.5f * thumbWidth;
    }
    if (ImGui::IsItemActive() && room > 0.0f)
        scrollViewTo(view, g.timelineMax, (io.MousePos.x - view.thumbGrab - bar.Min.x) / travel * room);
    const bool hot = ImGui::IsItemActive() || ImGui::IsItemHovered();
    const ImGuiCol thumbColour = ImGui::IsItemActive() ? ImGuiCol_ScrollbarGrabActive
                                 : hot                 ? ImGuiCol_ScrollbarGrabHovered
                                                       : ImGuiCol_ScrollbarGrab;
    draw->AddRectFilled(ImVec2(thumbLeft, bar.Min.y + 2.0f), ImVec2(thumbLeft + thumbWidth, bar.Max.y - 2.0f),
                        ImGui::GetColorU32(thumbColour), ImGui::GetStyle().ScrollbarRounding);
}

// "Fit" and the snap choice, in the names' column beside the ruler.
void headerControls(EditorState& state, ImVec2 at, float width) {
    TimelineViewState& view = state.timelineView;
    ImGui::SetCursorScreenPos(at);
    if (ImGui::Button("Fit")) fitView(view);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(
        std::max(width - (ImGui::GetCursorScreenPos().x - at.x) - ImGui::GetStyle().ItemSpacing.x, 40.0f));
    if (ImGui::BeginCombo("##snap", snapLabel(view.snap))) {
        for (SnapChoice choice : SnapChoices)
            if (ImGui::Selectable(snapLabel(choice), choice == view.snap)) view.snap = choice;
        ImGui::EndCombo();
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Snap (hold Alt while dragging to place freely)");
}

// Ctrl+wheel zooms about the beat under the mouse, Shift+wheel (or a sideways wheel) scrolls,
// F fits the whole scale: only while the mouse is over the timeline, and F not while a text
// field has the keyboard (it types there).
void wheelAndKeys(EditorState& state, const TimelineGeometry& g, bool hovered) {
    if (!hovered) return;
    TimelineViewState& view = state.timelineView;
    ImGuiIO& io = ImGui::GetIO();
    const float mouseFraction = g.width > 0.0f ? (io.MousePos.x - g.left) / g.width : 0.5f;
    if (io.KeyCtrl && io.MouseWheel != 0.0f) {
        zoomView(view, g.timelineMax, g.beatOfX(io.MousePos.x), mouseFraction,
                 std::pow(ZoomPerWheelStep, io.MouseWheel));
    } else if (io.KeyShift && io.MouseWheel != 0.0f) {
        scrollView(view, g.timelineMax, -io.MouseWheel * ScrollPerWheelStep * visibleRange(view, g.timelineMax).beats);
    } else if (io.MouseWheelH != 0.0f) {
        scrollView(view, g.timelineMax, -io.MouseWheelH * ScrollPerWheelStep * visibleRange(view, g.timelineMax).beats);
    }
    // The window under the mouse must not scroll as well.
    if (io.KeyCtrl || io.KeyShift) ImGui::GetCurrentContext()->HoveredIdUsingMouseWheel = true;
    const bool plainKey = !io.KeyCtrl && !io.KeyShift && !io.KeyAlt && !io.KeySuper;
    if (plainKey && !io.WantTextInput && ImGui::IsKeyPressed(SDL_SCANCODE_F, false)) fitView(view);
}

// The settings file is written some seconds after a change the UI library was told about.
void noteViewChanges(std::string& saved, const TimelineViewState& view) {
    std::string now = viewSettingsText(view);
    if (now == saved) return;
    if (!saved.empty()) ImGui::MarkIniSettingsDirty();
    saved = std::move(now);
}

// Delete removes the selected events, as one entry of the history, while the mouse is over the
// timeline or its window has the focus, and no text field has the keyboard.
void deleteKey(EditorState& state, Demo& demo, bool hovered) {
    const ImGuiIO& io = ImGui::GetIO();
    if (io.WantTextInput || state.timelineSelection.empty()) return;
    if (!hovered && !ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows)) return;
    if (!ImGui::IsKeyPressed(SDL_SCANCODE_DELETE, false)) return;
    state.history.beginGesture();
    deleteSelectedEvents(demo, state.timelineSelection);
    state.history.endGesture(demo);
    Event*& selected = state.eventManager.selectedEvent;
    if (selected && eventIndex(demo, selected) < 0) selected = nullptr;
}

}  // namespace

void drawTimeline(EditorState& state, Demo& demo, Transport& transport) {
    TimelineViewState& view = state.timelineView;
    // Only the rows scroll: the ruler, its controls and the progress bar stay where they are.
    ImGui::BeginChild("timeline", ImVec2(0, 0), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    TimelineFrame& f = state.timeline.frame;
    f = TimelineFrame{};
    f.lineHeight = ImGui::GetTextLineHeightWithSpacing();
    f.snapStep = ImGui::GetIO().KeyAlt ? 0.0f : snapStep(view.snap);

    // The ruler and the scrollbar sit above the rows, always in view; they are drawn once the
    // rows have told where column 1 is.
    const ImVec2 headerAt = ImGui::GetCursorScreenPos();
    const float rulerHeight = std::floor(RulerLines * f.lineHeight);
    const float scrollbarHeight = ImGui::GetStyle().ScrollbarSize;
    ImGui::Dummy(ImVec2(1.0f, rulerHeight + scrollbarHeight));

    // The rows fill what is left above the progress bar and scroll inside it, down to the last row.
    const float footer = f.lineHeight + ImGui::GetStyle().ItemSpacing.y;
    const bool visible = ImGui::BeginChild("Timeline", ImVec2(0, -footer), false);
    // The rows above the visible range are skipped before the columns start, so both columns
    // of every drawn row begin on the same line.
    const float rowsTop = ImGui::GetWindowPos().y + ImGui::GetCursorStartPos().y - ImGui::GetScrollY();
    const auto shownRows =
        std::count_if(demo.events.begin(), demo.events.end(), [](const auto& e) { return e->visible; });
    if (shownRows > 0) {
        f.rowCount = static_cast<int>(std::min<std::ptrdiff_t>(shownRows, INT_MAX));
        ImGui::CalcListClipping(f.rowCount, f.lineHeight, &f.clipStart, &f.clipEnd);
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + f.clipStart * f.lineHeight);
    }
    const RowsPress press = rowsItem();
    ImGui::PushStyleColor(ImGuiCol_Separator, ImGui::GetStyleColorVec4(ImGuiCol_Border));
    ImGui::Columns(2, "Timeline", true);

    const float contentWidth = ImGui::GetWindowContentRegionMax().x - ImGui::GetWindowContentRegionMin().x;
    const float offset = ImGui::GetColumnOffset(1);
    if (nameColumnOffset(offset, contentWidth) != offset)
        ImGui::SetColumnOffset(1, nameColumnOffset(offset, contentWidth));
    f.timelineMax = timelineMaxOf(demo.tempo.endBeat, contentWidth);
    f.column1Offset = ImGui::GetColumnOffset(1);
    const BeatRange range = visibleRange(view, f.timelineMax);
    const bool zoomedIn = range.beats < f.timelineMax;
    f.geometry = {ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMin().x + f.column1Offset,
                  ImGui::GetColumnWidth(1) - ImGui::GetStyle().ScrollbarSize, f.timelineMax,
                  zoomedIn ? range.start : 0.0f, zoomedIn ? range.beats : 0.0f};
    view.shown = range;
    view.shownZoomed = zoomedIn;
    drawSoundtrackWaveform(*state.timeline.waveform, demo, f.geometry);
    rowsBackground(state, demo, transport, press, rowsTop);

    const TimelineDrag dragBefore = state.timelineDrag;
    if (visible) {
        const EventSelection& selection = state.timelineSelection;
        for (std::size_t i = 0; i < demo.events.size(); ++i) {
            Event& event = *demo.events[i];
            if (!event.visible) continue;
            // Scoped by index: two events with the same name must not share their handles.
            ImGui::PushID(static_cast<int>(i));
            BeatSpan span{event.startBeat, event.endBeat};
            f.rowSelected = !selection.empty() && isSelected(selection, &event);
            f.pressedOwner = nullptr;
            if (timelineEvent(state, event.name.c_str(), span, &event)) storeDraggedSpan(demo, event, span);
            if (f.pressedOwner == &event) pressedEvent(state, demo, event, f.pressedPart);
            ImGui::PopID();
        }
    }
    moveCarried(state, demo);
    if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) state.timelineDrag.end();
    finishDrag(state, demo, dragBefore);
    endTimeline(state, gridLineCount(demo.tempo.endBeat), shell().currentBeat, RunningColor);

    const ImVec2 after = ImGui::GetCursorPos();
    const TimelineGeometry& g = f.geometry;
    const ImRect ruler(ImVec2(g.left, headerAt.y), ImVec2(g.left + g.width, headerAt.y + rulerHeight));
    state.timeline.placement = {g, rowsTop, f.lineHeight, ruler.Min.y, ruler.Max.y};
    const ImRect bar(ImVec2(g.left, ruler.Max.y), ImVec2(g.left + g.width, ruler.Max.y + scrollbarHeight));
    headerControls(state, headerAt, g.left - headerAt.x);
    drawRuler(ruler, g, range, demo.tempo.endBeat);
    scrubRuler(state, transport, ruler, g);
    scrollbar(state, bar, g);
    ImGui::SetCursorPos(after);

    const bool hovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows);
    wheelAndKeys(state, g, hovered);
    deleteKey(state, demo, hovered);
    ImGui::EndChild();
    noteViewChanges(state.timeline.reportedSettings, view);
}

const TimelinePlacement& lastTimelinePlacement(const EditorState& state) { return state.timeline.placement; }

void registerTimelineSettings(EditorState& state) {
    ImGuiSettingsHandler handler;
    handler.TypeName = "VelloranTimeline";
    handler.TypeHash = ImHashStr(handler.TypeName);
    handler.UserData = &state;
    handler.ReadOpenFn = [](ImGuiContext*, ImGuiSettingsHandler* h, const char* name) -> void* {
        return std::string_view(name) == "View" ? &static_cast<EditorState*>(h->UserData)->timelineView : nullptr;
    };
    handler.ReadLineFn = [](ImGuiContext*, ImGuiSettingsHandler*, void* entry, const char* line) {
        readViewSetting(*static_cast<TimelineViewState*>(entry), line);
    };
    handler.WriteAllFn = [](ImGuiContext*, ImGuiSettingsHandler* h, ImGuiTextBuffer* out) {
        out->appendf("[%s][View]\n", h->TypeName);
        out->append(viewSettingsText(static_cast<EditorState*>(h->UserData)->timelineView).c_str());
        out->append("\n");
    };
    ImGui::GetCurrentContext()->SettingsHandlers.push_back(handler);
}

}  // namespace velloran
