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
//
// Also here: finiteFloatField, which every float widget of the editor goes through, so that no
// value a save could not write back (infinity, not a number) reaches the project.

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "editor/EditorState.h"
#include "editor/InspectorWatch.h"
#include "editor/NumberChecks.h"
#include "project/ProjectEdits.h"
#include "session/Status.h"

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
    Pending& pending = editorState().widgetEdits.get<Pending>();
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
    // The same, with `check(value, before)` run on the finished value first: what it returns
    // (a NumberCorrection, editor/NumberChecks.h) replaces the value, and its message becomes
    // the status.
    template <class Check>
    void finish(Demo& demo, const char* label, Check check) {
        std::optional<T> before = widgetEditDone(before_);
        if (!before) return;
        if (auto corrected = check(field_, *before)) {
            field_ = corrected->value;
            markChanged(demo);
            setStatus(corrected->message, MessageSeverity::Warning);
        }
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
//     row.finish(demo);
//
// The entry is labelled with what changed (describeChange, editor/InspectedState.h).
template <class Object, class Fields, Fields (*capture)(const Object&)>
class FieldsEdit {
public:
    FieldsEdit(EditHistory& history, Object& object) : history_(history), object_(object), before_(capture(object)) {}

    void finish(Demo& demo) {
        finish(demo, [](Object&, const Fields&) { return std::string(); });
    }
    // The same, with `check(object, before)` run on the finished fields first; it corrects the
    // object in place and returns the status text saying what it corrected (empty: nothing).
    template <class Check>
    void finish(Demo& demo, Check check) {
        std::optional<Fields> before = widgetEditDone(before_);
        if (!before) return;
        const std::string corrected = check(object_, *before);
        if (!corrected.empty()) {
            markChanged(demo);
            setStatus(corrected, MessageSeverity::Warning);
        }
        Fields now = capture(object_);
        if (!(now == *before)) {
            std::string label = describeChange(object_, *before, now);
            history_.record(
                demo, std::move(label),
                std::make_unique<FieldsChange<Object, Fields>>(object_, std::move(*before), std::move(now)));
        }
    }

private:
    EditHistory& history_;
    Object& object_;
    Fields before_;
};

// Runs a field whose edit takes effect once it is complete: `widget(value)` edits a copy and
// returns whether it changed it. While the widget is held (typed into, dragged, a step button
// pressed) it shows what the user has made of the value so far and the project keeps its
// value; once the widget lets go (Enter, Tab, a click elsewhere, the end of a drag) the result
// is the finished value when it differs from `value`. Escape in a text field gives back what
// it held. `target` is the field's address: a widget whose id now shows another object's field
// (the same inspector for the next selection) never receives the edit begun on the first.
template <class T, class Widget>
std::optional<T> completedEdit(const void* target, const T& value, Widget widget) {
    struct Pending {
        ImGuiID item = 0;
        const void* target = nullptr;
        T value{};
        bool edited = false;
    };
    Pending& pending = editorState().widgetEdits.get<Pending>();
    const bool ours = pending.item != 0 && pending.target == target && ImGui::GetActiveID() == pending.item;
    T working = ours && pending.edited ? pending.value : value;
    const bool changed = widget(working);
    const ImGuiID item = ImGui::GetItemID();
    if (item != 0 && ImGui::IsItemActive()) {
        // Another part of the same widget took the keyboard (Tab from x to y): the part left is done.
        std::optional<T> done;
        if (pending.item != 0 && pending.item != item && pending.target == target && pending.edited &&
            !(pending.value == value))
            done = pending.value;
        if (ImGui::IsItemActivated() || pending.item != item || pending.target != target)
            pending = {item, target, done ? *done : value, false};
        if (changed && !done) {
            pending.value = std::move(working);
            pending.edited = true;
        }
        return done;
    }
    if (item != 0 && pending.item == item && pending.target == target) {
        Pending done = std::exchange(pending, Pending{});
        if (changed) {
            done.value = std::move(working);
            done.edited = true;
        }
        if (done.edited && !(done.value == value)) return std::move(done.value);
        return std::nullopt;
    }
    if (changed && !(working == value)) return working;
    return std::nullopt;
}

// A number field through completedEdit: the finished value is taken when it is finite; one that
// is not (typed as 1e39) is refused with one message and the field keeps what it held before
// the edit began. Returns whether the value changed. `target` names the field when `value` is
// a copy of it.
template <class Widget>
bool completedFloatField(float& value, std::string_view field, Widget widget, const void* target = nullptr) {
    std::optional<float> done = completedEdit(target ? target : &value, value, widget);
    if (!done) return false;
    if (auto refused = refuseNonFinite(*done, value, field)) {
        setStatus(refused->message, MessageSeverity::Warning);
        return false;
    }
    value = *done;
    return true;
}

// The longest name a name field takes; group and font names take longer ones.
inline constexpr std::size_t NameFieldCapacity = 255;
inline constexpr std::size_t LongNameFieldCapacity = 1024;

// A name typed into a field of at most `capacity` bytes, through completedEdit: the name to
// apply once the edit is complete and differs from `name`.
inline std::optional<std::string> completedNameField(const char* label, const std::string& name, std::size_t capacity) {
    return completedEdit(&name, name, [&](std::string& text) {
        std::string buffer(capacity + 1, '\0');
        text.copy(buffer.data(), capacity);
        if (!ImGui::InputText(label, buffer.data(), buffer.size())) return false;
        text = buffer.c_str();
        return true;
    });
}

// Runs a float widget that applies as it goes (a slider shows its effect while it is dragged),
// `widget(value)` returning whether it changed the value, and refuses a value that is not
// finite (typed as 1e39 into a slider, or stepped past the largest float): the field gets back
// the value it had before the edit began, not one from the way there, and the status says so
// once per edit. Returns whether the value changed.
template <class Widget>
bool finiteFloatField(float& value, std::string_view field, Widget widget) {
    struct Edit {
        ImGuiID item = 0;
        const void* target = nullptr;
        float before = 0.0f;
        bool warned = false;
    };
    Edit& edit = editorState().widgetEdits.get<Edit>();
    const float before = value;
    const bool changed = widget(value);
    const ImGuiID item = ImGui::GetItemID();
    if (item != 0 && ImGui::IsItemActivated()) edit = {item, &value, before, false};
    const bool inEdit = item != 0 && edit.item == item && edit.target == &value;
    if (inEdit && !ImGui::IsItemActive()) edit.item = 0;
    if (!changed) return false;
    const float kept = inEdit ? edit.before : before;
    if (auto refused = refuseNonFinite(value, kept, field)) {
        value = refused->value;
        if (!inEdit || !edit.warned) setStatus(refused->message, MessageSeverity::Warning);
        if (inEdit) edit.warned = true;
        return value != before;
    }
    return true;
}

// A widget that edits three floats together, through completedEdit: the finished values are
// taken when all are finite, else refused with one message.
template <class Widget>
bool completedFloat3Field(float* values, std::string_view field, Widget widget) {
    const std::array<float, 3> now{values[0], values[1], values[2]};
    std::optional<std::array<float, 3>> done =
        completedEdit(values, now, [&](std::array<float, 3>& v) { return widget(v.data()); });
    if (!done) return false;
    for (float typed : *done) {
        if (std::isfinite(typed)) continue;
        setStatus(std::string(field) + " must be finite numbers: kept what they held", MessageSeverity::Warning);
        return false;
    }
    std::copy(done->begin(), done->end(), values);
    return true;
}

}  // namespace velloran
