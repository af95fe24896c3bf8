#pragma once
// The editor's undo history of the project: every project edit recorded at the moment it
// happens, with what takes it back, as a stack of entries with an undo side and a redo side.
//
// Index
//   Entries           ProjectUndoStep, ValueChange
//   Recording         EditHistory::record, recordValue, the ProjectEditRecorder overrides
//   Gestures          beginGesture / endGesture: everything in between is one entry
//   Undo and redo     undo, redo, labels
//   Unsaved changes   markSaved, settle, hasUnsavedChanges, reset
//
// Structural edits (add, remove, reorder, rename, group members) reach the history through the
// project edits' recorder hook, so a window that calls project/ProjectEdits is recorded without
// knowing about it. Values edited in place are recorded by the window with recordValue, with
// the value from before the gesture and the one after it.
//
// A removal moves the object into its entry instead of destroying it, so an undo brings back
// the same object with its GL resources. Entries are undone last first, which is what the
// removal records and indexes need (see project/ProjectEdits.h). Nothing is copied of resource
// bytes: entries hold indexes, names, pointers and the values of the edited fields.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "project/ProjectEdits.h"

namespace velloran {

class Demo;

// One reversible step of an entry.
class ProjectUndoStep {
public:
    virtual ~ProjectUndoStep() = default;
    virtual void undo(Demo& demo) = 0;
    virtual void redo(Demo& demo) = 0;
    // Bytes held beyond the step itself (names, values), for the history's memory figure.
    virtual std::size_t heldBytes() const { return 0; }
    // Takes in `later`, a step of the same gesture that continues this one (the next letter
    // typed into a name), so that the two are one step. Returns false when it does not.
    virtual bool absorb(ProjectUndoStep& /*later*/) { return false; }
    // What the step did, for the Edit menu, when that changes as it absorbs later steps.
    virtual std::string describe() const { return {}; }
};

// A field of a project object set in place: `field` points into an object that lives as long
// as any entry can reach it (objects removed later sit in the history, not freed).
template <class T>
class ValueChange final : public ProjectUndoStep {
public:
    ValueChange(T& field, T before, T after) : field_(&field), before_(std::move(before)), after_(std::move(after)) {}
    void undo(Demo& demo) override { set(demo, before_); }
    void redo(Demo& demo) override { set(demo, after_); }
    std::size_t heldBytes() const override { return 2 * sizeof(T); }

private:
    void set(Demo& demo, const T& value) {
        *field_ = value;
        markChanged(demo);
    }
    T* field_;
    T before_;
    T after_;
};

class EditHistory final : public ProjectEditRecorder {
public:
    // More than the 500 entries a person can expect to take back.
    static constexpr std::size_t DefaultCapacity = 1000;

    EditHistory() : EditHistory(DefaultCapacity) {}
    explicit EditHistory(std::size_t capacity);
    ~EditHistory() override;
    EditHistory(EditHistory&&) noexcept;
    EditHistory& operator=(EditHistory&&) noexcept;

    // Records a step that already happened to `demo`; drops the redo side. Inside a gesture the
    // step joins the gesture's entry. `label` is what the Edit menu shows ("Move event").
    void record(Demo& demo, std::string label, std::unique_ptr<ProjectUndoStep> step);
    // Records `field` having gone from `before` to its current value; nothing when equal.
    template <class T>
    void recordValue(Demo& demo, std::string label, T& field, T before) {
        if (field == before) return;
        T after = field;
        record(demo, std::move(label), std::make_unique<ValueChange<T>>(field, std::move(before), std::move(after)));
    }

    // Everything recorded until endGesture is one entry, labelled after its first step (a drag
    // from press to release, typing into a field while it has focus). A gesture begun inside
    // another one joins it; the entry is made when the outermost one ends. An empty gesture
    // leaves no entry.
    // A gesture that adds or deletes several objects of one kind is labelled with their count
    // ("Delete 2 events"); nameGesture gives the open gesture a label of the caller's own
    // ("Move 2 events").
    void beginGesture();
    // A gesture whose entry is labelled `label` whatever its steps are (one command made of many
    // edits: "Import ShaderToy "Tunnel""). Inside another gesture it joins that one.
    void beginGesture(std::string label);
    void endGesture(Demo& demo);
    bool inGesture() const { return gesture_ != nullptr; }
    void nameGesture(std::string label);

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    const std::string& undoLabel() const;  // empty when there is nothing to undo
    const std::string& redoLabel() const;
    // Take back / bring back the last entry. An open gesture is ended first. Returns false when
    // there was nothing to do, or when the project no longer fits the entry (an edit that went
    // around the history): the history is then dropped, since no later entry can fit either.
    bool undo(Demo& demo);
    bool redo(Demo& demo);

    // The project was saved: it is unchanged until an edit, and again after undoing back here.
    void markSaved(const Demo& demo);
    // Called once per frame outside gestures: a revision the history did not make is a change
    // it has no entry for, and the project stays changed until the next save.
    void settle(const Demo& demo);
    bool hasUnsavedChanges() const;
    // The one revision the caller has just made is an edit of text the history keeps no entries
    // for (a shader's source, which the code editor undoes), whose change the caller follows by
    // comparing the text with what was saved. Any other edit not yet accounted for still counts.
    void acceptTextRevision(const Demo& demo);
    // Another project became current: no entries, nothing unsaved.
    void reset(const Demo& demo);

    std::size_t size() const { return undo_.size() + redo_.size(); }
    std::size_t undoCount() const { return undo_.size(); }
    std::size_t capacity() const { return capacity_; }
    // Approximate bytes held by the entries (removed objects counted by their own size only).
    std::size_t memoryBytes() const;

    // ProjectEditRecorder: structural edits made while the history is not applying an entry.
    void inserted(Demo& demo, ObjectKind kind, std::size_t index) override;
    void removed(Demo& demo, RemovedObject& removed) override;
    void moved(Demo& demo, ObjectKind kind, std::size_t from, std::size_t to) override;
    void swapped(Demo& demo, ObjectKind kind, std::size_t a, std::size_t b) override;
    void renamed(Demo& demo, ObjectKind kind, std::size_t index, const std::string& oldName,
                 const std::string& newName) override;
    void memberInserted(Demo& demo, EventGroup& group, std::size_t position, Event* event) override;
    void memberRemoved(Demo& demo, EventGroup& group, std::size_t position, Event* event) override;

private:
    struct Entry {
        uint64_t id = 0;
        std::string label;
        std::vector<std::unique_ptr<ProjectUndoStep>> steps;  // undone from the back
        // While a gesture is open: how many objects of the first added or deleted kind it added
        // or deleted, and a label its caller gave it.
        const char* countedVerb = nullptr;
        ObjectKind countedKind = ObjectKind::Event;
        std::size_t counted = 0;
        std::string givenLabel;
    };
    void countObject(const char* verb, ObjectKind kind);

    void push(Demo& demo, Entry entry);
    void closeGesture(Demo& demo);  // ends every open level
    bool apply(Demo& demo, bool undoing);
    uint64_t topId() const { return undo_.empty() ? 0 : undo_.back().id; }

    std::size_t capacity_;
    std::deque<Entry> undo_;   // oldest first
    std::vector<Entry> redo_;  // next to redo last
    std::unique_ptr<Entry> gesture_;
    int gestureDepth_ = 0;
    bool gestureNamed_ = false;  // the open gesture's label was given at its start
    uint64_t nextId_ = 1;
    bool applying_ = false;

    uint64_t knownRevision_ = 0;  // the project's revision as the history last accounted for it
    uint64_t savedId_ = 0;        // the undo top when the project was last saved or loaded
    bool unrecordedChange_ = false;
};

// A label for an object kind in the Edit menu: kindLabel, with "shader" and "sample" for short.
const char* objectKindLabel(ObjectKind kind);
// "2 events", "3 data" : a count of objects of one kind, for the Edit menu.
std::string countedObjects(std::size_t count, ObjectKind kind);

}  // namespace velloran
