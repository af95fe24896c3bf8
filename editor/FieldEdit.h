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

#include "editor/EditorState.h"
#include "editor/InspectorWatch.h"

namespace velloran {

// A widget is pressed or has the keyboard: the gesture it belongs to is still going on.
inline bool widgetHeld() { return ImGui::GetActiveID() != 0; }

template <class T>
class FieldEdit {
public:
    explicit FieldEdit(T& field) : field_(field), before_(field) {}

    void finish(Demo& demo, const char* label) {
        Pending& pending = pendingEdit();
        const ImGuiID item = ImGui::GetItemID();
        if (ImGui::IsItemActivated()) pending = {item, before_};
        if (ImGui::IsItemDeactivated() && pending.item == item && item != 0) {
            pending.item = 0;
            editorState().history.recordValue(demo, label, field_, pending.before);
        }
    }

private:
    // One widget is active at a time, so one value per field type is enough.
    struct Pending {
        ImGuiID item = 0;
        T before{};
    };
    static Pending& pendingEdit() {
        static Pending pending;
        return pending;
    }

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
        Pending& pending = pendingEdit();
        const ImGuiID item = ImGui::GetItemID();
        if (ImGui::IsItemActivated()) pending = {item, before_};
        if (ImGui::IsItemDeactivated() && pending.item == item && item != 0) {
            pending.item = 0;
            Fields now = capture(object_);
            if (!(now == pending.before))
                history_.record(demo, label, std::make_unique<FieldsChange<Object, Fields>>(object_, pending.before, std::move(now)));
        }
    }

private:
    struct Pending {
        ImGuiID item = 0;
        Fields before{};
    };
    static Pending& pendingEdit() {
        static Pending pending;
        return pending;
    }

    EditHistory& history_;
    Object& object_;
    Fields before_;
};

}  // namespace velloran
