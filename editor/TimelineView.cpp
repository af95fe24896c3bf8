#include "editor/TimelineView.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include <imgui.h>

#include "audio/SoundtrackWaveform.h"
#include "editor/EditorState.h"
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
constexpr float RowsInView = 57.0f;
constexpr uint32_t RunningColor = 0xC8008000;  // green 128, alpha 200

// What the three routines share within one frame; drawTimeline resets it.
struct TimelineFrame {
    float timelineMax = 0.0f;
    int rowCount = 0;   // every event, hidden ones included
    int clipStart = 0;  // rows [clipStart, clipEnd) are inside the visible area
    int clipEnd = 0;
    int row = -1;       // the row being drawn
    float lineHeight = 0.0f;
    float column1Offset = 0.0f;
    TimelineGeometry geometry;
};

TimelineFrame& frame() {
    static TimelineFrame state;
    return state;
}

SoundtrackWaveform& soundtrackWaveform() {
    static SoundtrackWaveform cache;
    return cache;
}

// The visible height of the current window, whatever its scroll.
float windowTop() { return ImGui::GetWindowPos().y; }
float windowBottom() { return ImGui::GetWindowPos().y + ImGui::GetWindowSize().y; }

void verticalLine(float x, float top, float bottom, ImU32 color) {
    ImGui::GetWindowDrawList()->AddLine(ImVec2(x, top), ImVec2(x, bottom), color);
}

// The waveform lies behind the rows: it is drawn into column 0's layer, which is merged below
// column 1's, with column 1's rectangle as its clip. One line per pixel column at most.
void drawSoundtrackWaveform(const Demo& demo, const TimelineGeometry& g) {
    const Waveform* waveform = soundtrackWaveform().of(demo.music.data, shell().audioSpec);
    if (!waveform || !(g.width >= 1.0f) || !(g.timelineMax > 0.0f)) return;

    const float top = windowTop(), bottom = windowBottom();
    const float middle = 0.5f * (top + bottom), half = 0.5f * (bottom - top);
    const ImU32 color = ImGui::GetColorU32(ImGuiCol_Text, 0.15f);
    const int columns = static_cast<int>(std::min(g.width, 16384.0f));
    const Tempo& tempo = demo.tempo;

    ImGui::PushClipRect(ImVec2(g.left, top), ImVec2(g.left + g.width, bottom), false);
    for (int px = 0; px < columns; ++px) {
        const float fromBeat = px * g.timelineMax / g.width;
        const float toBeat = (px + 1) * g.timelineMax / g.width;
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

// Follows one handle or the bar through a drag; true when it moved the span to `result`.
bool followDrag(const char* id, DragPart part, const BeatSpan& values, const void* owner, bool dragging,
                BeatSpan& result) {
    TimelineDrag& drag = editorState().timelineDrag;
    const ImGuiID widget = ImGui::GetID(id);
    if (ImGui::IsItemDeactivated() && drag.widgetId == widget) drag.active = false;
    if (!ImGui::IsItemActive()) return false;

    const bool ours = drag.active && drag.widgetId == widget && drag.owner == owner;
    if (ImGui::IsItemActivated() || !ours)
        drag = {true, widget, owner, SpanDrag(values, part)};
    else
        drag.drag.addPixels(ImGui::GetIO().MouseDelta.x);
    if (!dragging) return false;

    const BeatSpan moved = drag.drag.span(frame().geometry);
    if (moved == values) return false;
    result = moved;
    return true;
}

// A handle: a 12 x 12 invisible button centred on its beat, a tooltip and a guide while the
// mouse is on it, and a filled circle. True when it is hovered or active.
bool drawHandle(const char* id, DragPart part, float beat, float top, const BeatSpan& values, const void* owner,
                bool dragging, BeatSpan& result, bool& changed) {
    const ImVec2 centre(frame().geometry.xOfBeat(beat), top + HandleRadius);
    ImGui::SetCursorScreenPos(ImVec2(centre.x - HandleRadius, centre.y - HandleRadius));
    ImGui::InvisibleButton(id, ImVec2(2 * HandleRadius, 2 * HandleRadius));
    const bool hot = ImGui::IsItemActive() || ImGui::IsItemHovered();
    if (followDrag(id, part, values, owner, dragging, result)) changed = true;
    if (hot) {
        ImGui::SetTooltip("%f", beat);
        verticalLine(centre.x, windowTop(), windowBottom(), ImGui::GetColorU32(ImGuiCol_SeparatorActive));
    }
    ImGui::GetWindowDrawList()->AddCircleFilled(
        centre, HandleRadius, ImGui::GetColorU32(hot ? ImGuiCol_ButtonHovered : ImGuiCol_Button));
    return hot;
}

// Where a drag's edit of an event reaches the project.
void storeDraggedSpan(Demo& demo, Event& event, BeatSpan span) {
    if (applyEventSpan(event, span)) markChanged(demo);
}

// A drag of `event` just ended: its beats from the press to the release are one entry.
void recordFinishedDrag(Demo& demo, Event& event, BeatSpan origin) {
    EditHistory& history = editorState().history;
    const std::string label = describeChange(event, EventTiming{origin.start, origin.end, event.visible},
                                             EventTiming{event.startBeat, event.endBeat, event.visible});
    history.beginGesture();
    history.recordValue(demo, label, event.startBeat, origin.start);
    history.recordValue(demo, label, event.endBeat, origin.end);
    history.endGesture(demo);
}

}  // namespace

bool timelineEvent(const char* label, BeatSpan& values, const void* owner) {
    TimelineFrame& f = frame();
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
    bool hot = drawHandle("0", DragPart::Start, values.start, top, values, owner, dragging, result, changed);
    hot |= drawHandle("1", DragPart::End, values.end, top, values, owner, dragging, result, changed);

    // A span shorter than its two handles has no bar: a button cannot be empty or inside out.
    const float barLeft = f.geometry.xOfBeat(values.start) + HandleRadius;
    const float barRight = f.geometry.xOfBeat(values.end) - HandleRadius;
    if (barRight - barLeft >= 1.0f) {
        ImGui::SetCursorScreenPos(ImVec2(barLeft, top + 3.0f));
        ImGui::InvisibleButton("-1", ImVec2(barRight - barLeft, 6.0f));
        const bool barHot = ImGui::IsItemActive() || ImGui::IsItemHovered();
        if (followDrag("-1", DragPart::Bar, values, owner, dragging, result)) changed = true;
        ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(barLeft, top + 3.0f), ImVec2(barRight, top + 9.0f),
                                                  ImGui::GetColorU32(barHot ? ImGuiCol_ButtonHovered : ImGuiCol_Button));
        hot |= barHot;
    }
    ImGui::PopID();

    ImGui::SetCursorScreenPos(ImVec2(rowStart.x, top + f.lineHeight));
    if (changed) values = result;
    if (hot) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeAll);
    ImGui::NextColumn();
    return changed;
}

void endTimeline(int gridLineCount, float currentBeat, uint32_t runningColor) {
    const TimelineFrame& f = frame();
    const TimelineGeometry& g = f.geometry;
    if (f.rowCount > 0) ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (f.rowCount - f.clipEnd) * f.lineHeight);

    ImGui::NextColumn();
    const float gridTop = ImGui::GetWindowPos().y + ImGui::GetWindowContentRegionMin().y;
    const ImU32 border = ImGui::GetColorU32(ImGuiCol_Border);
    const ImU32 marker = ImGui::GetColorU32(ImGuiCol_SeparatorActive);
    for (int i = 1; i <= gridLineCount; ++i)
        verticalLine(g.left + g.width * i / gridLineCount, gridTop, windowBottom(), border);
    if (showsBeatMarker(currentBeat, f.timelineMax)) verticalLine(g.xOfBeat(currentBeat), gridTop, windowBottom(), marker);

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
        draw->AddRectFilled(ImVec2(x0, barTop), ImVec2(x1, barBottom), fill.running > 0.0f ? runningColor : idle, rounding);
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

void drawTimeline(Demo& demo, Transport& transport) {
    ImGui::BeginChild("timeline", ImVec2(0, 0), false);
    TimelineFrame& f = frame();
    f = TimelineFrame{};
    f.lineHeight = ImGui::GetTextLineHeightWithSpacing();

    const bool visible = ImGui::BeginChild("Timeline", ImVec2(0, RowsInView * f.lineHeight), false);
    // The rows above the visible range are skipped before the columns start, so both columns
    // of every drawn row begin on the same line.
    if (!demo.events.empty()) {
        f.rowCount = static_cast<int>(std::min<std::size_t>(demo.events.size(), INT_MAX));
        ImGui::CalcListClipping(f.rowCount, f.lineHeight, &f.clipStart, &f.clipEnd);
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + f.clipStart * f.lineHeight);
    }
    ImGui::PushStyleColor(ImGuiCol_Separator, ImGui::GetStyleColorVec4(ImGuiCol_Border));
    ImGui::Columns(2, "Timeline", true);

    const float contentWidth = ImGui::GetWindowContentRegionMax().x - ImGui::GetWindowContentRegionMin().x;
    const float offset = ImGui::GetColumnOffset(1);
    if (nameColumnOffset(offset, contentWidth) != offset) ImGui::SetColumnOffset(1, nameColumnOffset(offset, contentWidth));
    f.timelineMax = timelineMaxOf(demo.tempo.endBeat, contentWidth);
    f.column1Offset = ImGui::GetColumnOffset(1);
    f.geometry = {ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMin().x + f.column1Offset,
                  ImGui::GetColumnWidth(1) - ImGui::GetStyle().ScrollbarSize, f.timelineMax};
    drawSoundtrackWaveform(demo, f.geometry);

    float nameWidth = 0.0f;
    if (visible) {
        nameWidth = ImGui::GetColumnWidth(0);
        for (std::size_t i = 0; i < demo.events.size(); ++i) {
            Event& event = *demo.events[i];
            if (!event.visible) continue;
            // Scoped by index: two events with the same name must not share their handles.
            ImGui::PushID(static_cast<int>(i));
            BeatSpan span{event.startBeat, event.endBeat};
            const TimelineDrag& drag = editorState().timelineDrag;
            const bool wasDragged = drag.active && drag.owner == &event;
            if (timelineEvent(event.name.c_str(), span, &event)) storeDraggedSpan(demo, event, span);
            if (wasDragged && !drag.active) recordFinishedDrag(demo, event, drag.drag.origin());
            ImGui::PopID();
        }
    }
    endTimeline(gridLineCount(demo.tempo.endBeat), shell().currentBeat, RunningColor);

    if (ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        transport.seekToBeat(seekBeatOfClick(ImGui::GetIO().MousePos.x, ImGui::GetItemRectMin().x, nameWidth,
                                             ImGui::GetContentRegionAvail().x, demo.tempo.endBeat));
    }
    ImGui::EndChild();
}

}  // namespace velloran
