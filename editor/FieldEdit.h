#pragma once
// Records what the last widget did to a field of the project as one history entry, from the
// widget's activation (press, focus) to its deactivation (release, focus lost):
//
//     FieldEdit bpm(demo.tempo.bpm);
//     if (ImGui::InputFloat("##BPM", &demo.tempo.bpm)) markChanged(demo);
//     bpm.finish(demo, "Change BPM");
//
// The value from before the widget ran is kept on activation, since a click already changes a
// slider in the frame it activates it.

#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <utility>

#include "editor/EditorState.h"
#include "editor/InspectorWatch.h"

namespace velloran {

// A widget is pressed or has the keyboard: the gesture it belongs to is still going on.
inline bool widgetHeld() { return ImGui::GetActiveID() != 0; }

// The value a field had when the widget now editing it was activated. One widget is active at
// a time, so one value per type is enough. Returns the value to record once the widget is
// deactivated, else nothing.
template <class T>
std::optional<T> widgetEditDone(const T& before) {
    struct Pending {
        ImGuiID item = 0;
        T before{};
    };
    static Pending pending;
    const ImGuiID item = ImGui::GetItemID();
    if (ImGui::IsItemActivated()) pending = {item, before};
    if (!ImGui::IsItemDeactivated() || pending.item != item || item == 0) return std::nullopt;
    pending.item = 0;
    return std::move(pending.before);
}

template <class T>
class FieldEdit {
public:
    explicit FieldEdit(T& field) : field_(field), before_(field) {}

    void finish(Demo& demo, const char* label) {
        if (std::optional<T> before = widgetEditDone(before_))
            editorState().history.recordValue(demo, label, field_, std::move(*before));
    }

private:
    T& field_;
    T before_;
};

// The same for widgets that edit several fields of one object together, read with `capture`
// and put back with the matching applyFields (editor/InspectedState.h):
//
//     FieldsEdit<Event, EventTiming, captureTiming> row(state.history, event);
//     if (ImGui::Checkbox("##Visible", &event.visible)) markChanged(demo);
//     row.finish(demo, "Show or hide event");
template <class Object, class Fields, Fields (*capture)(const Object&)>
class FieldsEdit {
public:
    FieldsEdit(EditHistory& history, Object& object) : history_(history), object_(object), before_(capture(object)) {}

    void finish(Demo& demo, const char* label) {
        std::optional<Fields> before = widgetEditDone(before_);
        if (!before) return;
        Fields now = capture(object_);
        if (!(now == *before))
            history_.record(demo, label,
                            std::make_unique<FieldsChange<Object, Fields>>(object_, std::move(*before), std::move(now)));
    }

private:
    EditHistory& history_;
    Object& object_;
    Fields before_;
};

}  // namespace velloran
