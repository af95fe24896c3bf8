#pragma once
// Records what an inspector window did in place to the object it shows as one history entry per
// gesture, without each of its widgets taking part:
//
//     watch.before(demo, &event);
//     ... the window's widgets edit `event` and mark the project changed ...
//     watch.after(demo, history, "Edit event", ImGui::GetActiveID() != 0);
//
// The entry is labelled with what changed (describeChange); `label` only stands in when that
// says nothing.
//
// The object's fields (editor/InspectedState.h) are read when the window starts drawing, again
// only after some edit changed the project's revision. When the revision moved while the window
// drew, the change is the window's own: while `holding` (a widget still pressed or focused, a
// camera still flying) it waits, keeping the state from before the gesture; once released, the
// difference becomes one entry. Edits made elsewhere between two draws (a timeline drag, an undo)
// are taken as the new starting point, never recorded twice.

#include <memory>
#include <string>
#include <utility>

#include "editor/InspectedState.h"
#include "project/Demo.h"
#include "project/EditHistory.h"

namespace velloran {

// An inspector state put back or brought back on `object`.
template <class Object, class Fields>
class FieldsChange final : public ProjectUndoStep {
public:
    FieldsChange(Object& object, Fields before, Fields after)
        : object_(&object), before_(std::move(before)), after_(std::move(after)) {}
    void undo(Demo& demo) override { applyFields(demo, *object_, before_); }
    void redo(Demo& demo) override { applyFields(demo, *object_, after_); }
    std::size_t heldBytes() const override { return extraBytes(before_) + extraBytes(after_); }

private:
    Object* object_;  // lives as long as an entry can reach it (removed objects sit in the history)
    Fields before_;
    Fields after_;
};

template <class Object>
class InspectorWatch {
public:
    using Fields = decltype(captureFields(std::declval<const Object&>()));

    void before(const Demo& demo, Object* object) {
        drawRevision_ = demo.revision;
        if (holding_ && object == object_) return;
        holding_ = false;
        if (object != object_ || demo.revision != fieldsRevision_) {
            object_ = object;
            if (object) fields_ = captureFields(*object);
            fieldsRevision_ = demo.revision;
        }
    }

    void after(Demo& demo, EditHistory& history, const char* label, bool holding) {
        if (!object_ || (!holding_ && demo.revision == drawRevision_)) return;
        if (holding) {
            holding_ = true;
            return;
        }
        holding_ = false;
        Fields now = captureFields(*object_);
        if (!(now == fields_)) {
            std::string described = describeChange(*object_, fields_, now);
            history.record(demo, described.empty() ? std::string(label) : std::move(described),
                           std::make_unique<FieldsChange<Object, Fields>>(*object_, fields_, now));
        }
        fields_ = std::move(now);
        fieldsRevision_ = demo.revision;
    }

    // Another project was loaded: nothing of the old one may be compared with.
    void forget() {
        object_ = nullptr;
        holding_ = false;
    }

private:
    Object* object_ = nullptr;
    Fields fields_{};
    uint64_t fieldsRevision_ = 0;
    uint64_t drawRevision_ = 0;
    bool holding_ = false;
};

}  // namespace velloran
