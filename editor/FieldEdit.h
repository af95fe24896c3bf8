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

namespace velloran {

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

}  // namespace velloran
