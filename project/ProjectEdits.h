#pragma once
// The one place where objects enter, leave, move within and get renamed in the project's eleven
// collections. Windows never touch a collection themselves: they call these edits, so that
//   - no removal leaves a dangling pointer anywhere in the project,
//   - every edit bumps `Demo::revision` (the editor's "modified" follows it),
//   - the editor hears about every object that left (see setProjectEditListener).
//
// Index
//   Adding            addObject, insertObject
//   Removing          removeObject -> RemovedObject, restoreObject
//   Reordering        moveObject, swapObjects
//   Renaming          isRenameable, renameObject, renameIfFree, nameTaken, freeName
//   Group members     appendGroupMember, insertGroupMember, removeGroupMember
//   Change tracking   markChanged
//   Names             objectName
//   Notice            setProjectEditListener, setProjectRestoreListener
//   Recording         ProjectEditRecorder, setProjectEditRecorder
//
// Every edit can be reversed from what it returns: a removal hands
// back the object together with the record of every reference it cleared, moves and swaps are
// their own inverses with the arguments exchanged, a rename returns the old name. Reversals
// must come in the reverse order of the edits (last edit first): a record names positions and
// objects as they were right after its edit.
//
// Indexes out of range and renames of kinds that cannot be renamed throw std::out_of_range or
// std::logic_error and change nothing; they are programming errors, not user input.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "project/ObjectKind.h"

namespace velloran {

class AudioSample;
class Data;
class Demo;
class Effect;
class Event;
class EventGroup;
class Font;
class FontTexture;
class ISerializable;
class Model;
class Scene;
class ShaderProgram;
class Texture;

// The kind of a project class: kindOf<Effect>() == ObjectKind::Effect.
template <class T>
constexpr ObjectKind kindOf();
template <>
constexpr ObjectKind kindOf<Event>() {
    return ObjectKind::Event;
}
template <>
constexpr ObjectKind kindOf<Effect>() {
    return ObjectKind::Effect;
}
template <>
constexpr ObjectKind kindOf<ShaderProgram>() {
    return ObjectKind::ShaderProgram;
}
template <>
constexpr ObjectKind kindOf<Texture>() {
    return ObjectKind::Texture;
}
template <>
constexpr ObjectKind kindOf<AudioSample>() {
    return ObjectKind::AudioSample;
}
template <>
constexpr ObjectKind kindOf<EventGroup>() {
    return ObjectKind::EventGroup;
}
template <>
constexpr ObjectKind kindOf<Font>() {
    return ObjectKind::Font;
}
template <>
constexpr ObjectKind kindOf<FontTexture>() {
    return ObjectKind::FontTexture;
}
template <>
constexpr ObjectKind kindOf<Data>() {
    return ObjectKind::Data;
}
template <>
constexpr ObjectKind kindOf<Model>() {
    return ObjectKind::Model;
}
template <>
constexpr ObjectKind kindOf<Scene>() {
    return ObjectKind::Scene;
}

// The list index of `object` in `collection`, or -1 when it is not there (or null). Windows find
// their selection by identity: an index alone may name another object by now.
template <class T>
int indexOfObject(const std::vector<std::unique_ptr<T>>& collection, const T* object) {
    if (!object) return -1;
    for (std::size_t i = 0; i < collection.size(); ++i)
        if (collection[i].get() == object) return static_cast<int>(i);
    return -1;
}

// Appends `object` to its kind's collection and returns it (still owned by the project).
template <class T>
T* addObject(Demo& demo, std::unique_ptr<T> object);
// Inserts `object` at `index` (0 .. size) of its kind's collection.
template <class T>
T* insertObject(Demo& demo, std::unique_ptr<T> object, std::size_t index);

// Which pointer field of which object held a reference that a removal cleared.
enum class ReferenceField {
    EventEffect,         // Event::effect
    EventAudioSample,    // Event::audioSample
    EventGroup,          // Event::group
    GroupMember,         // EventGroup::events[position]
    EffectProgram,       // Effect::program
    EffectTexture,       // Effect::textures[position]
    EffectFontTexture,   // Effect::fontTextures[position]
    EffectInputEffect,   // Effect::inputEffects[position]
    EffectScene,         // Effect::scene
    ProgramCommon,       // ShaderProgram::common
    FontTextureFont,     // FontTexture::font
    SceneCameraScene,    // Scene::camera_scene
    NodeModel,           // Node::model (owner: the node, which its scene owns)
    LoopEvent,           // shell().loopEvent (no owner)
    CameraControlEvent,  // Demo::cameraControlEvent (no owner)
};

// One reference slot a removal cleared. List entries are erased (not set to null), so a list
// holds only objects of the project; `position` is the entry's index before the erase. Entries
// of one list are recorded in ascending order, which is the order that puts them back.
struct ClearedReference {
    ReferenceField field;
    void* owner = nullptr;     // the Event, EventGroup, Effect, FontTexture, Scene or Node
    std::size_t position = 0;  // list fields only
};

// An object taken out of the project, still alive (its GL resources intact), with what is needed
// to put it back exactly. Destroying it destroys the object; it must then not be restored.
struct RemovedObject {
    ObjectKind kind = ObjectKind::Event;
    std::size_t index = 0;                  // its index in its collection
    std::unique_ptr<ISerializable> object;  // the object itself
    std::vector<ClearedReference> cleared;  // every reference to it that was cleared, in order

    RemovedObject();
    RemovedObject(RemovedObject&&) noexcept;
    RemovedObject& operator=(RemovedObject&&) noexcept;
    ~RemovedObject();

    const void* address() const;  // the object, as the listener and the selections know it
};

// Takes the object at `index` of `kind`'s collection out of the project and clears every
// reference to it: events' effect / sample / group, group members (every entry), effects'
// program, textures, font textures, input effects (every entry) and scene, programs' common
// source, font textures' font,
// scenes' linked scene and their nodes' models, the loop event and the camera-control event.
// References the object itself holds stay as they are, so restoring it needs nothing more.
// Then tells the listener.
RemovedObject removeObject(Demo& demo, ObjectKind kind, std::size_t index);
// Puts a removed object back at its index and every cleared reference back in its slot.
// Throws std::logic_error, changing nothing, when the record does not fit the project (an
// owner that is no longer in it, an index or position past the end).
void restoreObject(Demo& demo, RemovedObject&& removed);

// Moves the object at `from` so that it ends up at index `to`; the others keep their order.
void moveObject(Demo& demo, ObjectKind kind, std::size_t from, std::size_t to);
// Exchanges the objects at `a` and `b` (the windows' "Up" and "Down" on neighbours).
void swapObjects(Demo& demo, ObjectKind kind, std::size_t a, std::size_t b);

// Events, effects, event groups, fonts, font textures and scenes have a name of their own.
// Programs, textures, audio samples, data and models are known by their file name, which is
// also where project-file saves write their bytes, so they are not renamed here.
bool isRenameable(ObjectKind kind);
// Gives the object at `index` a new name and returns the old one. References follow by
// themselves (they are pointers; saves write the current name). Throws std::logic_error for
// a kind that is not renameable. Takes any name: the history uses it to put names back as
// they were; a name a person typed goes through renameIfFree.
std::string renameObject(Demo& demo, ObjectKind kind, std::size_t index, std::string newName);

// Names are how a project file's references find their objects, so two objects of one kind
// with one name would trade references on the next load; objectName (below) is the name as
// references know it.
// "effect", "event group", "shader program", ...: the kind as messages name it.
const char* kindLabel(ObjectKind kind);
// Whether an object of `kind` other than the one at `except` (none: SIZE_MAX) is called `name`.
bool nameTaken(Demo& demo, ObjectKind kind, std::string_view name, std::size_t except = SIZE_MAX);
// The rename a person asks for: refused, changing nothing, when another object of the kind
// already has the name. Returns why it was refused (for the status line), or an empty text.
std::string renameIfFree(Demo& demo, ObjectKind kind, std::size_t index, std::string newName);
// `base` when no object of `kind` has it, else the first free of "base 2", "base 3", ...; for
// a file name the number goes before the extension ("resources/a 2.frag").
std::string freeName(Demo& demo, ObjectKind kind, const std::string& base);
// Every name that more than one object of its kind has, one line each ("Duplicate effect name
// \"x\" (2 effects): references reach the later one"); a project file may hold such names.
std::vector<std::string> duplicateNames(Demo& demo);

// Appends `event` (an event of the project) to the group's members; duplicates are allowed.
void appendGroupMember(Demo& demo, EventGroup& group, Event* event);
// Inserts `event` as member `position` (0 .. member count); the reverse of removeGroupMember.
void insertGroupMember(Demo& demo, EventGroup& group, std::size_t position, Event* event);
// Removes member `position` and returns it; the event stays in the project.
Event* removeGroupMember(Demo& demo, EventGroup& group, std::size_t position);

// The name an object is known by (a program's fragment file name, a model's file name, every
// other object's name), for messages and the Edit menu. Empty for an index past the end.
std::string objectName(Demo& demo, ObjectKind kind, std::size_t index);
std::string objectName(const RemovedObject& removed);

// For widgets that edit a field of a project object in place (a slider, a checkbox, an effect's
// input list, a control point): bumps `Demo::revision` like every edit above does.
void markChanged(Demo& demo);

// For the run (project/ProjectState.h): called once for every object removeObject takes out,
// after its references were cleared, with its kind and address (the address stays valid while
// the RemovedObject lives). The editor installs one that clears its selections. An empty
// function removes the listener.
using ProjectEditListener = std::function<void(ObjectKind kind, const void* object)>;
void setProjectEditListener(ProjectEditListener listener);
// For the run: called once for every object restoreObject puts back (an undone removal, a
// redone addition), after its references were put back. The editor selects it again.
void setProjectRestoreListener(ProjectEditListener listener);

// For the run: hears every edit above right after it happened, with what reverses it. The
// editor's history is one; with none installed the edits only change the project.
class ProjectEditRecorder {
public:
    virtual ~ProjectEditRecorder() = default;
    virtual void inserted(Demo& demo, ObjectKind kind, std::size_t index) = 0;
    // May move the record out (the history keeps the object alive for an undo); removeObject
    // then returns what is left of it: kind and index, no object.
    virtual void removed(Demo& demo, RemovedObject& removed) = 0;
    virtual void moved(Demo& demo, ObjectKind kind, std::size_t from, std::size_t to) = 0;
    virtual void swapped(Demo& demo, ObjectKind kind, std::size_t a, std::size_t b) = 0;
    virtual void renamed(Demo& demo, ObjectKind kind, std::size_t index, const std::string& oldName,
                         const std::string& newName) = 0;
    virtual void memberInserted(Demo& demo, EventGroup& group, std::size_t position, Event* event) = 0;
    virtual void memberRemoved(Demo& demo, EventGroup& group, std::size_t position, Event* event) = 0;
};
// Installs `recorder` (not owned; null removes it). Restores do not report: they are what the
// recorder itself does on an undo.
void setProjectEditRecorder(ProjectEditRecorder* recorder);

}  // namespace velloran
