/*
 * Turns edits already made to a Demo into steps that can be undone and redone. The notification
 * methods wrap an edit in a step with a label and hand it to record, which either pushes it as an
 * entry of its own or gathers it into the open gesture, so that many edits undo as one. Undo and
 * redo take an entry off one stack, run its steps and put it on the other. Entry ids tell whether
 * the project is back at its saved state, while the Demo's revision number exposes edits that were
 * made without the history.
 */
#include "project/EditHistory.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "project/Demo.h"
#include "platform/Diagnostics.h"
#include "timeline/Event.h"
#include "timeline/EventGroup.h"

namespace velloran {

namespace {

// Steps address objects by kind and index, not by pointer, so a step is valid only while the
// collections are as they were right after (undo) or right before (redo) the edit. Running entries
// strictly last in, first out keeps that true.
class AddStep final : public ProjectUndoStep {
public:
    AddStep(ObjectKind kind, std::size_t index) : kind_(kind), index_(index) {}
    void undo(Demo& demo) override { taken_ = removeObject(demo, kind_, index_); }
    void redo(Demo& demo) override { restoreObject(demo, std::move(taken_)); }
    std::size_t heldBytes() const override { return taken_.cleared.capacity() * sizeof(ClearedReference); }

private:
    ObjectKind kind_;
    std::size_t index_;
    RemovedObject taken_;  // the object while the addition is undone
};

// The mirror of AddStep: it owns the object from the start, and undo gives it back. kind_ and
// index_ are kept apart from held_ because redo needs them after held_ has been moved out.
class RemoveStep final : public ProjectUndoStep {
public:
    // Members initialise in declaration order, so kind and index are read before the move empties
    // `removed`. Keep held_ declared last.
    explicit RemoveStep(RemovedObject&& removed)
        : kind_(removed.kind), index_(removed.index), held_(std::move(removed)) {}
    void undo(Demo& demo) override { restoreObject(demo, std::move(held_)); }
    void redo(Demo& demo) override { held_ = removeObject(demo, kind_, index_); }
    std::size_t heldBytes() const override { return held_.cleared.capacity() * sizeof(ClearedReference); }

private:
    ObjectKind kind_;
    std::size_t index_;
    RemovedObject held_;  // the object while it is out of the project
};

class MoveStep final : public ProjectUndoStep {
public:
    MoveStep(ObjectKind kind, std::size_t from, std::size_t to) : kind_(kind), from_(from), to_(to) {}
    void undo(Demo& demo) override { moveObject(demo, kind_, to_, from_); }
    void redo(Demo& demo) override { moveObject(demo, kind_, from_, to_); }

private:
    ObjectKind kind_;
    std::size_t from_, to_;
};

class SwapStep final : public ProjectUndoStep {
public:
    SwapStep(ObjectKind kind, std::size_t a, std::size_t b) : kind_(kind), a_(a), b_(b) {}
    void undo(Demo& demo) override { swapObjects(demo, kind_, a_, b_); }
    void redo(Demo& demo) override { swapObjects(demo, kind_, a_, b_); }

private:
    ObjectKind kind_;
    std::size_t a_, b_;
};

std::string inQuotes(const std::string& name) { return "\"" + name + "\""; }

constexpr const char* AddVerb = "Add";
constexpr const char* DeleteVerb = "Delete";

std::string titleOf(ObjectKind kind, const std::string& name) {
    return std::string(objectKindLabel(kind)) + " " + inQuotes(name);
}

class RenameStep final : public ProjectUndoStep {
public:
    RenameStep(ObjectKind kind, std::size_t index, std::string oldName, std::string newName)
        : kind_(kind), index_(index), oldName_(std::move(oldName)), newName_(std::move(newName)) {}
    void undo(Demo& demo) override { renameObject(demo, kind_, index_, oldName_); }
    void redo(Demo& demo) override { renameObject(demo, kind_, index_, newName_); }
    std::size_t heldBytes() const override { return oldName_.capacity() + newName_.capacity(); }
    // Typing a name renames once per letter; the letters of one gesture are one rename.
    bool absorb(ProjectUndoStep& later) override {
        // Merges only a rename that continues this one: same kind, same index, and starting from
        // the name this one ended with. "a" to "ab" followed by "ab" to "abc" becomes "a" to
        // "abc", so undo goes straight back to "a". The later step's name is moved out, so the
        // caller must discard that step after true.
        auto* rename = dynamic_cast<RenameStep*>(&later);
        if (!rename || rename->kind_ != kind_ || rename->index_ != index_ || rename->oldName_ != newName_) return false;
        newName_ = std::move(rename->newName_);
        return true;
    }
    std::string describe() const override { return "Rename " + titleOf(kind_, oldName_) + " to " + inQuotes(newName_); }

private:
    ObjectKind kind_;
    std::size_t index_;
    std::string oldName_, newName_;
};

// Insertion and removal are the same step with undo and redo exchanged, chosen by inserted_. Group
// and event are held by address, so both must be the same objects at the same place in memory
// whenever the step runs.
class MemberStep final : public ProjectUndoStep {
public:
    MemberStep(EventGroup& group, std::size_t position, Event* event, bool inserted)
        : group_(group), position_(position), event_(event), inserted_(inserted) {}
    void undo(Demo& demo) override { inserted_ ? take(demo) : put(demo); }
    void redo(Demo& demo) override { inserted_ ? put(demo) : take(demo); }

private:
    void put(Demo& demo) { insertGroupMember(demo, group_, position_, event_); }
    void take(Demo& demo) { removeGroupMember(demo, group_, position_); }
    EventGroup& group_;
    std::size_t position_;
    Event* event_;
    bool inserted_;
};

}  // namespace

// Gives "1 shader", "3 shaders" and "0 shaders"; Data takes no "s" at any count.
std::string countedObjects(std::size_t count, ObjectKind kind) {
    const std::string kindText = objectKindLabel(kind);
    const bool plural = count != 1 && kind != ObjectKind::Data;  // "data" is its own plural
    return std::to_string(count) + " " + kindText + (plural ? "s" : "");
}

const char* objectKindLabel(ObjectKind kind) {
    // The Edit menu is narrow: the short words for the two kinds that have them.
    switch (kind) {
        case ObjectKind::ShaderProgram: return "shader";
        case ObjectKind::AudioSample: return "sample";
        default: return kindLabel(kind);
    }
}

// A capacity of 0 becomes 1, since push would otherwise drop the entry it had just added.
EditHistory::EditHistory(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

EditHistory::~EditHistory() = default;
EditHistory::EditHistory(EditHistory&&) noexcept = default;
EditHistory& EditHistory::operator=(EditHistory&&) noexcept = default;

void EditHistory::record(Demo& demo, std::string label, std::unique_ptr<ProjectUndoStep> step) {
    // While apply runs, the edits made by the steps themselves must not be recorded as new ones.
    if (applying_ || !step) return;
    if (gesture_) {
        std::vector<std::unique_ptr<ProjectUndoStep>>& steps = gesture_->steps;
        // An absorbed step is dropped here. The label is rewritten only if the merged step is the
        // gesture's sole one and beginGesture gave no label; otherwise the label stands for more
        // than this step.
        if (!steps.empty() && steps.back()->absorb(*step)) {
            if (steps.size() == 1 && !gestureNamed_) gesture_->label = steps.back()->describe();
            return;
        }
        if (steps.empty() && !gestureNamed_) gesture_->label = std::move(label);
        steps.push_back(std::move(step));
        return;
    }
    Entry entry;
    entry.label = std::move(label);
    entry.steps.push_back(std::move(step));
    push(demo, std::move(entry));
}

void EditHistory::push(Demo& demo, Entry entry) {
    entry.id = nextId_++;
    // A new edit changes the state the undone entries were waiting for, so they can no longer be
    // redone.
    redo_.clear();
    undo_.push_back(std::move(entry));
    // The oldest entry goes; its removed object (if any) is freed with it, and no later entry
    // can name that object, since it was out of the project when they were made.
    if (undo_.size() > capacity_) undo_.pop_front();
    knownRevision_ = demo.revision;
}

// Gestures nest: only the outermost begin creates the entry, and only its matching end pushes it.
void EditHistory::beginGesture() {
    if (gestureDepth_++ == 0) {
        gesture_ = std::make_unique<Entry>();
        gestureNamed_ = false;
    }
}

void EditHistory::beginGesture(std::string label) {
    // Taken before beginGesture raises the depth; the label of a nested gesture is ignored.
    const bool outermost = gestureDepth_ == 0;
    beginGesture();
    if (outermost) {
        gesture_->label = std::move(label);
        gestureNamed_ = true;
    }
}

void EditHistory::endGesture(Demo& demo) {
    // With no open gesture the depth stays untouched, so an end that arrives after closeGesture
    // has already finished the gesture does nothing.
    if (!gesture_ || --gestureDepth_ > 0) return;
    std::unique_ptr<Entry> gesture = std::move(gesture_);
    if (gesture->steps.empty()) return;
    // A name from nameGesture wins, then a count above one, then the label set at the start or by
    // the first step. Three shaders deleted in one gesture read "Delete 3 shaders"; a single one
    // keeps its own name.
    if (!gesture->givenLabel.empty()) gesture->label = std::move(gesture->givenLabel);
    else if (gesture->counted > 1)
        gesture->label =
            std::string(gesture->countedVerb) + " " + countedObjects(gesture->counted, gesture->countedKind);
    push(demo, std::move(*gesture));
}

void EditHistory::nameGesture(std::string label) {
    if (gesture_) gesture_->givenLabel = std::move(label);
}

// The first call fixes verb and kind, and only matching calls count after that: two shaders and
// one texture added give a count of 2. Verbs are compared by address, so callers must pass the
// same constant, such as AddVerb, not an equal text.
void EditHistory::countObject(const char* verb, ObjectKind kind) {
    if (!gesture_) return;
    if (!gesture_->countedVerb) {
        gesture_->countedVerb = verb;
        gesture_->countedKind = kind;
    }
    if (gesture_->countedVerb == verb && gesture_->countedKind == kind) ++gesture_->counted;
}

const std::string& EditHistory::undoLabel() const {
    static const std::string none;
    return undo_.empty() ? none : undo_.back().label;
}

const std::string& EditHistory::redoLabel() const {
    static const std::string none;
    return redo_.empty() ? none : redo_.back().label;
}

// Ends the gesture at whatever depth it is. Undo then takes back the unfinished gesture first, and
// redo finds nothing if that gesture held steps, because push cleared the redo stack.
void EditHistory::closeGesture(Demo& demo) {
    if (!gesture_) return;
    gestureDepth_ = 1;
    endGesture(demo);
}

bool EditHistory::undo(Demo& demo) {
    closeGesture(demo);
    return apply(demo, true);
}

bool EditHistory::redo(Demo& demo) {
    closeGesture(demo);
    return apply(demo, false);
}

bool EditHistory::apply(Demo& demo, bool undoing) {
    if (undoing ? undo_.empty() : redo_.empty()) return false;
    Entry entry = undoing ? std::move(undo_.back()) : std::move(redo_.back());
    if (undoing) undo_.pop_back();
    else redo_.pop_back();
    applying_ = true;
    try {
        if (undoing) {
            // Later steps may rely on indices that earlier ones produced, so undo runs backwards.
            // After an add at 3 and a move from 3 to 1, the move back must come before the removal
            // at 3.
            for (auto step = entry.steps.rbegin(); step != entry.steps.rend(); ++step) (*step)->undo(demo);
        } else {
            for (auto& step : entry.steps) step->redo(demo);
        }
    } catch (const std::exception& error) {
        // Only an edit made around the history gets here; what is left of it cannot be trusted.
        applying_ = false;
        diagnostic(MessageSeverity::Error, MessageSource::Command,
                   std::string("Undo history dropped: ") + error.what());
        // The project may be half changed, so the indices in the remaining entries no longer fit
        // it. The project counts as unsaved until markSaved or reset.
        undo_.clear();
        redo_.clear();
        unrecordedChange_ = true;
        knownRevision_ = demo.revision;
        return false;
    }
    applying_ = false;
    // The entry keeps its id on either stack, which lets hasUnsavedChanges recognise a return to
    // the saved state.
    if (undoing) redo_.push_back(std::move(entry));
    else undo_.push_back(std::move(entry));
    knownRevision_ = demo.revision;
    return true;
}

void EditHistory::markSaved(const Demo& demo) {
    savedId_ = topId();
    unrecordedChange_ = false;
    knownRevision_ = demo.revision;
}

void EditHistory::settle(const Demo& demo) {
    // A revision the history doesn't know means an edit went past it. During a gesture the
    // revision runs ahead legitimately, as only push catches up with it.
    if (gesture_ || demo.revision == knownRevision_) return;
    unrecordedChange_ = true;
    knownRevision_ = demo.revision;
}

void EditHistory::acceptTextRevision(const Demo& demo) {
    // Accepts exactly one unknown revision: with 7 known, 8 is taken over, while 9 is left for
    // settle to report as an unrecorded change.
    if (demo.revision == knownRevision_ + 1) knownRevision_ = demo.revision;
}

// Saved with entry 5 on top, then edit 6 and undo: 5 is on top again and nothing is unsaved. An
// unrecorded change can't be undone, so it counts regardless of the ids.
bool EditHistory::hasUnsavedChanges() const { return unrecordedChange_ || topId() != savedId_; }

// nextId_ goes on counting, so ids are not reused after a reset.
void EditHistory::reset(const Demo& demo) {
    gesture_.reset();
    gestureDepth_ = 0;
    redo_.clear();
    undo_.clear();
    savedId_ = 0;
    unrecordedChange_ = false;
    knownRevision_ = demo.revision;
}

// An estimate: each step counts as its base class, a fixed 32 bytes and what heldBytes reports.
std::size_t EditHistory::memoryBytes() const {
    auto entryBytes = [](const Entry& entry) {
        std::size_t bytes =
            sizeof(Entry) + entry.label.capacity() + entry.steps.capacity() * sizeof(std::unique_ptr<ProjectUndoStep>);
        for (const auto& step : entry.steps) bytes += sizeof(ProjectUndoStep) + 32 + step->heldBytes();
        return bytes;
    };
    std::size_t bytes = 0;
    for (const Entry& entry : undo_) bytes += entryBytes(entry);
    for (const Entry& entry : redo_) bytes += entryBytes(entry);
    if (gesture_) bytes += entryBytes(*gesture_);
    return bytes;
}

void EditHistory::inserted(Demo& demo, ObjectKind kind, std::size_t index) {
    if (applying_) return;
    countObject(AddVerb, kind);
    record(demo, "Add " + titleOf(kind, objectName(demo, kind, index)), std::make_unique<AddStep>(kind, index));
}

// Moves the object out of `removed` into the history, except while applying, when it stays with
// the caller for the running step to keep. Kind and label are read before that move.
void EditHistory::removed(Demo& demo, RemovedObject& removed) {
    if (applying_) return;
    const ObjectKind kind = removed.kind;
    countObject(DeleteVerb, kind);
    std::string label = "Delete " + titleOf(kind, objectName(removed));
    record(demo, std::move(label), std::make_unique<RemoveStep>(std::move(removed)));
}

// Called after the move, so the object is looked up at `to`. From 4 to 2 reads "up".
void EditHistory::moved(Demo& demo, ObjectKind kind, std::size_t from, std::size_t to) {
    if (applying_) return;
    const char* direction = to < from ? " up" : " down";
    record(demo, "Move " + titleOf(kind, objectName(demo, kind, to)) + direction,
           std::make_unique<MoveStep>(kind, from, to));
}

void EditHistory::swapped(Demo& demo, ObjectKind kind, std::size_t a, std::size_t b) {
    if (applying_) return;
    // The windows swap their selection with a neighbour: the object that went down is named
    // with its neighbour, as the list showed them.
    const std::size_t upper = std::min(a, b), lower = std::max(a, b);
    // After swapping 2 and 3, the label names the object now at 3 first, then the one now at 2.
    record(demo,
           "Swap " + titleOf(kind, objectName(demo, kind, lower)) + " with " + inQuotes(objectName(demo, kind, upper)),
           std::make_unique<SwapStep>(kind, a, b));
}

void EditHistory::renamed(Demo& demo, ObjectKind kind, std::size_t index, const std::string& oldName,
                          const std::string& newName) {
    if (applying_) return;
    auto step = std::make_unique<RenameStep>(kind, index, oldName, newName);
    std::string label = step->describe();
    record(demo, std::move(label), std::move(step));
}

// A null event is recorded too, with an empty name in the label.
void EditHistory::memberInserted(Demo& demo, EventGroup& group, std::size_t position, Event* event) {
    if (applying_) return;
    record(demo,
           "Add " + titleOf(ObjectKind::Event, event ? event->name : std::string()) + " to " +
               titleOf(ObjectKind::EventGroup, group.name),
           std::make_unique<MemberStep>(group, position, event, true));
}

void EditHistory::memberRemoved(Demo& demo, EventGroup& group, std::size_t position, Event* event) {
    if (applying_) return;
    record(demo,
           "Remove " + titleOf(ObjectKind::Event, event ? event->name : std::string()) + " from " +
               titleOf(ObjectKind::EventGroup, group.name),
           std::make_unique<MemberStep>(group, position, event, false));
}

}  // namespace velloran
