/*
 * Carries out the structural edits of a project: inserting, removing, restoring, reordering and
 * renaming objects, and changing group membership. An edit checks its arguments, changes the
 * collections, raises the project's revision through markChanged and then tells the installed
 * recorder, if there is one. Objects refer to each other by raw pointer, so a removal must also
 * clear each slot that points at the object, and it returns a record of those slots. restoreObject
 * takes that record and puts back both the object and its references. Listeners and recorder live
 * in the installed ProjectState, which the edits share.
 */
#include "project/ProjectEdits.h"

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "audio/AudioSample.h"
#include "persistence/Data.h"
#include "platform/Installed.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/ProjectState.h"
#include "render/Effect.h"
#include "render/EffectChannels.h"
#include "render/Font.h"
#include "render/FontTexture.h"
#include "render/Model.h"
#include "render/Node.h"
#include "render/Scene.h"
#include "render/ShaderProgram.h"
#include "render/Texture.h"
#include "timeline/Event.h"
#include "timeline/EventGroup.h"

namespace velloran {

namespace {

// Returned by reference, so the setter at the end of the file assigns through the same accessor
// that the edits read. An empty listener is allowed and is tested before each call.
ProjectEditListener& listener() { return installed<ProjectState>().editListener; }

ProjectEditListener& restoreListener() { return installed<ProjectState>().restoreListener; }

template <class T>
std::string nameOf(const T& object) {
    if constexpr (std::is_same_v<T, ShaderProgram>) return object.fragmentFilename;
    else if constexpr (std::is_same_v<T, Model>) return object.filename;
    else return object.name;
}

// A reference to the stored raw pointer. Nothing here deletes the recorder, so whoever sets it
// must keep it alive until another one or null is set.
ProjectEditRecorder*& recorder() { return installed<ProjectState>().recorder; }

// Finds the collection from the static type, where withCollection finds it from a runtime kind. A
// type without a branch falls through to the scenes and then fails to compile, because the return
// type does not match.
template <class T>
std::vector<std::unique_ptr<T>>& collectionOf(Demo& demo) {
    if constexpr (std::is_same_v<T, Event>) return demo.events;
    else if constexpr (std::is_same_v<T, Effect>) return demo.effects;
    else if constexpr (std::is_same_v<T, ShaderProgram>) return demo.shaders;
    else if constexpr (std::is_same_v<T, Texture>) return demo.textures;
    else if constexpr (std::is_same_v<T, AudioSample>) return demo.audioSamples;
    else if constexpr (std::is_same_v<T, EventGroup>) return demo.eventGroups;
    else if constexpr (std::is_same_v<T, Font>) return demo.fonts;
    else if constexpr (std::is_same_v<T, FontTexture>) return demo.fontTextures;
    else if constexpr (std::is_same_v<T, Data>) return demo.datas;
    else if constexpr (std::is_same_v<T, Model>) return demo.models;
    else return demo.scenes;
}

// Calls `visit(collection)` with the collection of `kind`; every branch must return one type.
template <class Visitor>
decltype(auto) withCollection(Demo& demo, ObjectKind kind, Visitor&& visit) {
    switch (kind) {
        case ObjectKind::Event: return visit(demo.events);
        case ObjectKind::Effect: return visit(demo.effects);
        case ObjectKind::ShaderProgram: return visit(demo.shaders);
        case ObjectKind::Texture: return visit(demo.textures);
        case ObjectKind::AudioSample: return visit(demo.audioSamples);
        case ObjectKind::EventGroup: return visit(demo.eventGroups);
        case ObjectKind::Font: return visit(demo.fonts);
        case ObjectKind::FontTexture: return visit(demo.fontTextures);
        case ObjectKind::Data: return visit(demo.datas);
        case ObjectKind::Model: return visit(demo.models);
        case ObjectKind::Scene: return visit(demo.scenes);
    }
    throw std::logic_error("unknown object kind");
}

// The object type behind a collection of unique_ptr. The decay strips the reference that decltype
// gives for an auto& parameter.
template <class Collection>
using ElementOf = typename std::decay_t<Collection>::value_type::element_type;

void checkIndex(std::size_t index, std::size_t size, const char* what) {
    if (index >= size) {
        throw std::out_of_range(std::string(what) + ": index " + std::to_string(index) + " of " + std::to_string(size));
    }
}

// An insertion may also go just past the last element.
void checkInsertIndex(std::size_t index, std::size_t size, const char* what) { checkIndex(index, size + 1, what); }

// The kind of object each reference field points at.
ObjectKind targetKind(ReferenceField field) {
    switch (field) {
        case ReferenceField::EventEffect:
        case ReferenceField::EffectInputEffect: return ObjectKind::Effect;
        case ReferenceField::EventAudioSample: return ObjectKind::AudioSample;
        case ReferenceField::EventGroup: return ObjectKind::EventGroup;
        case ReferenceField::GroupMember:
        case ReferenceField::LoopEvent:
        case ReferenceField::CameraControlEvent: return ObjectKind::Event;
        case ReferenceField::EffectProgram:
        case ReferenceField::ProgramCommon: return ObjectKind::ShaderProgram;
        case ReferenceField::EffectTexture: return ObjectKind::Texture;
        case ReferenceField::EffectFontTexture: return ObjectKind::FontTexture;
        case ReferenceField::EffectScene:
        case ReferenceField::SceneCameraScene: return ObjectKind::Scene;
        case ReferenceField::FontTextureFont: return ObjectKind::Font;
        case ReferenceField::NodeModel: return ObjectKind::Model;
    }
    throw std::logic_error("unknown reference field");
}

// List slots are erased and inserted again at a position, while the other slots are merely set to
// null and refilled. A new list field must be named here, or its recorded position goes unchecked,
// and in listSize as well.
bool isListField(ReferenceField field) {
    return field == ReferenceField::GroupMember || field == ReferenceField::EffectTexture ||
           field == ReferenceField::EffectFontTexture || field == ReferenceField::EffectInputEffect;
}

// An effect's channels (render/EffectChannels.h) name positions in its lists, so they follow the
// entries a removal takes out and a restore puts back: a channel of a removed entry is detached
// (index -1 - position, reading nothing) until the entry returns.
std::optional<ChannelSource> channelSourceOf(ReferenceField field) {
    switch (field) {
        case ReferenceField::EffectTexture: return ChannelSource::Texture;
        case ReferenceField::EffectFontTexture: return ChannelSource::FontTexture;
        case ReferenceField::EffectInputEffect: return ChannelSource::Effect;
        default: return std::nullopt;
    }
}

// A scene owns its nodes; today that is the root node alone.
template <class Visit>
void forEachNode(Scene& scene, Visit&& visit) {
    // Each caller that needs nodes goes through here, so clearing references and checking owners
    // cover the same set of nodes.
    if (scene.root_node) visit(*scene.root_node);
}

// Clears every slot of the project that holds `target`, recording each one.
class ReferenceClearer {
public:
    // The target must be the object's typed address and not null: slots are compared with it as
    // plain pointers, and a null would match each empty slot. Records are appended to the caller's
    // vector, which must outlive this object.
    ReferenceClearer(const void* target, std::vector<ClearedReference>& cleared) : target_(target), cleared_(cleared) {}

    // Visits the slots in a fixed order. A new pointer field between project objects needs a line
    // here, along with cases in targetKind, ownerInProject and putBack; without the line here, a
    // removal would leave that field pointing at an object outside the project.
    void clearIn(Demo& demo) {
        for (auto& event : demo.events) {
            slot(event->effect, ReferenceField::EventEffect, event.get());
            slot(event->audioSample, ReferenceField::EventAudioSample, event.get());
            slot(event->group, ReferenceField::EventGroup, event.get());
        }
        for (auto& group : demo.eventGroups) list(group->events, ReferenceField::GroupMember, group.get());
        for (auto& effect : demo.effects) {
            slot(effect->program, ReferenceField::EffectProgram, effect.get());
            list(effect->textures, ReferenceField::EffectTexture, effect.get());
            list(effect->fontTextures, ReferenceField::EffectFontTexture, effect.get());
            list(effect->inputEffects, ReferenceField::EffectInputEffect, effect.get());
            slot(effect->scene, ReferenceField::EffectScene, effect.get());
        }
        for (auto& program : demo.shaders) slot(program->common, ReferenceField::ProgramCommon, program.get());
        for (auto& fontTexture : demo.fontTextures)
            slot(fontTexture->font, ReferenceField::FontTextureFont, fontTexture.get());
        for (auto& scene : demo.scenes) {
            slot(scene->camera_scene, ReferenceField::SceneCameraScene, scene.get());
            // The owner recorded is the node, not its scene, so a restore has to search the scenes
            // to confirm that the node is still there.
            forEachNode(*scene, [&](Node& node) { slot(node.model, ReferenceField::NodeModel, &node); });
        }
        // These two slots belong to the shell and to the project itself, not to an object in a
        // collection, so they are recorded with a null owner.
        slot(shell().loopEvent, ReferenceField::LoopEvent, nullptr);
        slot(demo.cameraControlEvent, ReferenceField::CameraControlEvent, nullptr);
    }

private:
    template <class T>
    void slot(T*& reference, ReferenceField field, void* owner) {
        if (reference != target_) return;
        reference = nullptr;
        // The owner goes in as a void pointer made from its exact type, and putBack must cast it
        // to that same type again. The position has no meaning for a scalar slot.
        cleared_.push_back({field, owner, 0});
    }

    // Erases every entry, recording positions in ascending order.
    template <class T>
    void list(std::vector<T*>& references, ReferenceField field, void* owner) {
        // Positions are taken before anything is erased. For the list A, X, B, X with X as target
        // they are 1 and 3, and inserting at 1 and then at 3 rebuilds the list exactly.
        for (std::size_t i = 0; i < references.size(); ++i) {
            if (references[i] == target_) cleared_.push_back({field, owner, i});
        }
        if (const auto source = channelSourceOf(field)) {
            // From the last position down, so each names the entry as the list held it.
            for (std::size_t i = references.size(); i-- > 0;)
                if (references[i] == target_)
                    channelsAfterErase(static_cast<Effect*>(owner)->channels, *source, static_cast<int32_t>(i));
        }
        // Comes last, since both loops above need the list with its original positions.
        std::erase_if(references, [&](T* reference) { return reference == target_; });
    }

    const void* target_;
    std::vector<ClearedReference>& cleared_;
};

// Only compares addresses and never follows the pointer, so it can be asked about an object that
// may be gone.
template <class T>
bool holds(const std::vector<std::unique_ptr<T>>& collection, const void* object) {
    return std::any_of(collection.begin(), collection.end(), [&](const auto& o) { return o.get() == object; });
}

// Tells whether the slot's owner can still be reached from the project. It must say yes before any
// code casts the owner and reads through it.
bool ownerInProject(Demo& demo, const ClearedReference& slot) {
    switch (slot.field) {
        case ReferenceField::EventEffect:
        case ReferenceField::EventAudioSample:
        case ReferenceField::EventGroup: return holds(demo.events, slot.owner);
        case ReferenceField::GroupMember: return holds(demo.eventGroups, slot.owner);
        case ReferenceField::EffectProgram:
        case ReferenceField::EffectTexture:
        case ReferenceField::EffectFontTexture:
        case ReferenceField::EffectInputEffect:
        case ReferenceField::EffectScene: return holds(demo.effects, slot.owner);
        case ReferenceField::FontTextureFont: return holds(demo.fontTextures, slot.owner);
        case ReferenceField::ProgramCommon: return holds(demo.shaders, slot.owner);
        case ReferenceField::SceneCameraScene: return holds(demo.scenes, slot.owner);
        case ReferenceField::NodeModel:
            // Nodes have no collection of their own, so the owner is looked for among the nodes of
            // each scene.
            return std::any_of(demo.scenes.begin(), demo.scenes.end(), [&](const auto& scene) {
                bool found = false;
                forEachNode(*scene, [&](Node& node) { found = found || &node == slot.owner; });
                return found;
            });
        case ReferenceField::LoopEvent:
        // These slots have no owner object that could have left the project.
        case ReferenceField::CameraControlEvent: return true;
    }
    return false;
}

// The size of the list a list slot points into; the owner must be in the project.
std::size_t listSize(const ClearedReference& slot) {
    switch (slot.field) {
        case ReferenceField::GroupMember: return static_cast<EventGroup*>(slot.owner)->events.size();
        case ReferenceField::EffectTexture: return static_cast<Effect*>(slot.owner)->textures.size();
        case ReferenceField::EffectFontTexture: return static_cast<Effect*>(slot.owner)->fontTextures.size();
        case ReferenceField::EffectInputEffect: return static_cast<Effect*>(slot.owner)->inputEffects.size();
        default: return 0;
    }
}

// Throws, before anything changes, when the record cannot be put back into this project.
void checkRestorable(Demo& demo, const RemovedObject& removed) {
    if (!removed.object) throw std::logic_error("restoreObject: the record holds no object");
    const std::size_t size = withCollection(demo, removed.kind, [](auto& c) { return c.size(); });
    // An index equal to the size is allowed, because an object removed from the end goes back to
    // the end.
    if (removed.index > size) throw std::logic_error("restoreObject: index past the end of its collection");
    for (std::size_t i = 0; i < removed.cleared.size(); ++i) {
        const ClearedReference& slot = removed.cleared[i];
        if (targetKind(slot.field) != removed.kind) throw std::logic_error("restoreObject: slot of another kind");
        // Has to come before the position check, because listSize reads through the owner pointer.
        if (!ownerInProject(demo, slot)) throw std::logic_error("restoreObject: an owner is no longer in the project");
        if (!isListField(slot.field)) continue;
        // Entries of one list go back in recorded order, each making the list one longer.
        std::size_t earlier = 0;
        // Counts the earlier entries for the same list, as each will have made it longer by then.
        // With A, B left of A, X, B, X the first position 1 is within 2, and the second position 3
        // is within 2 + 1.
        for (std::size_t j = 0; j < i; ++j) {
            earlier += removed.cleared[j].field == slot.field && removed.cleared[j].owner == slot.owner;
        }
        if (slot.position > listSize(slot) + earlier)
            throw std::logic_error("restoreObject: list position past the end");
    }
}

// A scalar slot goes back only while still empty: one filled since then keeps its new choice.
template <class T>
void refill(T*& reference, ISerializable* object) {
    if (!reference) reference = static_cast<T*>(object);
}

// The position must lie within the list as it is at this moment, which holds when slots are put
// back in recorded order after checkRestorable has passed.
template <class T>
void reinsert(std::vector<T*>& references, std::size_t position, ISerializable* object) {
    references.insert(references.begin() + static_cast<std::ptrdiff_t>(position), static_cast<T*>(object));
}

// Undoes one recorded clearing. The static casts are valid only after checkRestorable has matched
// the kind and found the owner.
void putBack(Demo& demo, const ClearedReference& slot, ISerializable* object) {
    // Only list fields of an effect yield a channel source, so the owner is known to be an Effect
    // here.
    if (const auto source = channelSourceOf(slot.field))
        channelsAfterInsert(static_cast<Effect*>(slot.owner)->channels, *source, static_cast<int32_t>(slot.position));
    switch (slot.field) {
        case ReferenceField::EventEffect: refill(static_cast<Event*>(slot.owner)->effect, object); break;
        case ReferenceField::EventAudioSample: refill(static_cast<Event*>(slot.owner)->audioSample, object); break;
        case ReferenceField::EventGroup: refill(static_cast<Event*>(slot.owner)->group, object); break;
        case ReferenceField::GroupMember:
            reinsert(static_cast<EventGroup*>(slot.owner)->events, slot.position, object);
            break;
        case ReferenceField::EffectProgram: refill(static_cast<Effect*>(slot.owner)->program, object); break;
        case ReferenceField::EffectTexture:
            reinsert(static_cast<Effect*>(slot.owner)->textures, slot.position, object);
            break;
        case ReferenceField::EffectFontTexture:
            reinsert(static_cast<Effect*>(slot.owner)->fontTextures, slot.position, object);
            break;
        case ReferenceField::EffectInputEffect:
            reinsert(static_cast<Effect*>(slot.owner)->inputEffects, slot.position, object);
            break;
        case ReferenceField::EffectScene: refill(static_cast<Effect*>(slot.owner)->scene, object); break;
        case ReferenceField::ProgramCommon: refill(static_cast<ShaderProgram*>(slot.owner)->common, object); break;
        case ReferenceField::FontTextureFont: refill(static_cast<FontTexture*>(slot.owner)->font, object); break;
        case ReferenceField::SceneCameraScene: refill(static_cast<Scene*>(slot.owner)->camera_scene, object); break;
        case ReferenceField::NodeModel: refill(static_cast<Node*>(slot.owner)->model, object); break;
        case ReferenceField::LoopEvent: refill(shell().loopEvent, object); break;
        case ReferenceField::CameraControlEvent: refill(demo.cameraControlEvent, object); break;
    }
}

// The object's own address (not its ISerializable base), as selections hold it.
const void* typedAddress(ObjectKind kind, ISerializable* object) {
    switch (kind) {
        case ObjectKind::Event: return static_cast<Event*>(object);
        case ObjectKind::Effect: return static_cast<Effect*>(object);
        case ObjectKind::ShaderProgram: return static_cast<ShaderProgram*>(object);
        case ObjectKind::Texture: return static_cast<Texture*>(object);
        case ObjectKind::AudioSample: return static_cast<AudioSample*>(object);
        case ObjectKind::EventGroup: return static_cast<EventGroup*>(object);
        case ObjectKind::Font: return static_cast<Font*>(object);
        case ObjectKind::FontTexture: return static_cast<FontTexture*>(object);
        case ObjectKind::Data: return static_cast<Data*>(object);
        case ObjectKind::Model: return static_cast<Model*>(object);
        case ObjectKind::Scene: return static_cast<Scene*>(object);
    }
    return object;
}

}  // namespace

// Defaulted in this file, where the type of the held object is complete, as a unique_ptr needs in
// order to delete it.
RemovedObject::RemovedObject() = default;
RemovedObject::RemovedObject(RemovedObject&&) noexcept = default;
RemovedObject& RemovedObject::operator=(RemovedObject&&) noexcept = default;
RemovedObject::~RemovedObject() = default;

// Null once the object has been restored or when the record never held one.
const void* RemovedObject::address() const { return object ? typedAddress(kind, object.get()) : nullptr; }

// Takes ownership and returns a plain pointer to the object, which the collection now owns. A null
// object or a bad index throws before the project changes.
template <class T>
T* insertObject(Demo& demo, std::unique_ptr<T> object, std::size_t index) {
    if (!object) throw std::logic_error("insertObject: no object");
    auto& collection = collectionOf<T>(demo);
    checkInsertIndex(index, collection.size(), "insertObject");
    // Taken before the move, which leaves the unique_ptr empty.
    T* inserted = object.get();
    collection.insert(collection.begin() + static_cast<std::ptrdiff_t>(index), std::move(object));
    markChanged(demo);
    if (recorder()) recorder()->inserted(demo, kindOf<T>(), index);
    return inserted;
}

// Goes through insertObject, so the revision and the recorder each hear of the addition once.
template <class T>
T* addObject(Demo& demo, std::unique_ptr<T> object) {
    const std::size_t end = collectionOf<T>(demo).size();
    return insertObject(demo, std::move(object), end);
}

// Moves the object out of its collection into the record, which owns it from then on. The caller
// can pass the record to restoreObject, or drop it and so delete the object.
RemovedObject removeObject(Demo& demo, ObjectKind kind, std::size_t index) {
    RemovedObject removed;
    removed.kind = kind;
    removed.index = index;
    removed.object = withCollection(demo, kind, [&](auto& collection) -> std::unique_ptr<ISerializable> {
        // Checked inside the visitor, where the collection's size is known and nothing has been
        // moved yet.
        checkIndex(index, collection.size(), "removeObject");
        auto object = std::move(collection[index]);
        collection.erase(collection.begin() + static_cast<std::ptrdiff_t>(index));
        return object;
    });
    const void* address = removed.address();
    // Runs after the object has left its collection, so references it holds to itself are not
    // visited and stay inside it. Were they recorded, their owner would be outside the project and
    // checkRestorable would refuse the record.
    ReferenceClearer(address, removed.cleared).clearIn(demo);
    markChanged(demo);
    // By now no visited slot points at the object, but the record still keeps it alive, so the
    // listener can compare the address with what it holds.
    if (listener()) listener()(kind, address);
    if (recorder()) recorder()->removed(demo, removed);
    return removed;
}

// The whole record is checked first, so a record that does not fit throws and leaves the project
// as it was. The recorder is not told of a restore, unlike the other edits.
void restoreObject(Demo& demo, RemovedObject&& removed) {
    checkRestorable(demo, removed);
    // Kept as a plain pointer because release empties the record below, while the references still
    // have to be filled.
    ISerializable* object = removed.object.get();
    withCollection(demo, removed.kind, [&](auto& collection) {
        using T = ElementOf<decltype(collection)>;
        // The collection holds pointers to the concrete type, so ownership passes from the base
        // pointer to a typed one. The cast relies on the record's kind naming the object's real
        // type.
        std::unique_ptr<T> typed(static_cast<T*>(removed.object.release()));
        collection.insert(collection.begin() + static_cast<std::ptrdiff_t>(removed.index), std::move(typed));
    });
    // Recorded order matters for lists: each later position counts the entries put back before it.
    for (const ClearedReference& slot : removed.cleared) putBack(demo, slot, object);
    // With its object released and its slots cleared the record is spent, and restoring it again
    // throws.
    removed.cleared.clear();
    markChanged(demo);
    if (restoreListener()) restoreListener()(removed.kind, object);
}

std::string objectName(Demo& demo, ObjectKind kind, std::size_t index) {
    return withCollection(demo, kind, [&](auto& collection) -> std::string {
        // An index past the end gives an empty name instead of throwing, unlike the edits.
        return index < collection.size() ? nameOf(*collection[index]) : std::string();
    });
}

// Reads the name from the record itself, so a removed object can still be named after it has left
// the project.
std::string objectName(const RemovedObject& removed) {
    if (!removed.object) return {};
    switch (removed.kind) {
        case ObjectKind::Event: return nameOf(static_cast<const Event&>(*removed.object));
        case ObjectKind::Effect: return nameOf(static_cast<const Effect&>(*removed.object));
        case ObjectKind::ShaderProgram: return nameOf(static_cast<const ShaderProgram&>(*removed.object));
        case ObjectKind::Texture: return nameOf(static_cast<const Texture&>(*removed.object));
        case ObjectKind::AudioSample: return nameOf(static_cast<const AudioSample&>(*removed.object));
        case ObjectKind::EventGroup: return nameOf(static_cast<const EventGroup&>(*removed.object));
        case ObjectKind::Font: return nameOf(static_cast<const Font&>(*removed.object));
        case ObjectKind::FontTexture: return nameOf(static_cast<const FontTexture&>(*removed.object));
        case ObjectKind::Data: return nameOf(static_cast<const Data&>(*removed.object));
        case ObjectKind::Model: return nameOf(static_cast<const Model&>(*removed.object));
        case ObjectKind::Scene: return nameOf(static_cast<const Scene&>(*removed.object));
    }
    return {};
}

// The target index is where the object ends up, counted in the finished order. Both indexes are
// checked even when they are equal, but then neither the revision nor the recorder is touched.
void moveObject(Demo& demo, ObjectKind kind, std::size_t from, std::size_t to) {
    withCollection(demo, kind, [&](auto& collection) {
        checkIndex(from, collection.size(), "moveObject");
        checkIndex(to, collection.size(), "moveObject");
        const auto first = collection.begin();
        if (from < to) {
            // Moving 1 to 3 in A, B, C, D rotates the last three so that C comes first, giving A,
            // C, D, B.
            std::rotate(first + static_cast<std::ptrdiff_t>(from), first + static_cast<std::ptrdiff_t>(from) + 1,
                        first + static_cast<std::ptrdiff_t>(to) + 1);
        } else if (to < from) {
            // Moving 3 to 1 in A, B, C, D rotates the last three so that D comes first, giving A,
            // D, B, C.
            std::rotate(first + static_cast<std::ptrdiff_t>(to), first + static_cast<std::ptrdiff_t>(from),
                        first + static_cast<std::ptrdiff_t>(from) + 1);
        }
    });
    if (from == to) return;
    markChanged(demo);
    if (recorder()) recorder()->moved(demo, kind, from, to);
}

// Exchanges two owning pointers. The objects stay at their addresses, so references to them remain
// valid.
void swapObjects(Demo& demo, ObjectKind kind, std::size_t a, std::size_t b) {
    withCollection(demo, kind, [&](auto& collection) {
        checkIndex(a, collection.size(), "swapObjects");
        checkIndex(b, collection.size(), "swapObjects");
        std::swap(collection[a], collection[b]);
    });
    if (a == b) return;
    markChanged(demo);
    if (recorder()) recorder()->swapped(demo, kind, a, b);
}

// Lists the kinds whose name is free text. renameObject throws for the rest, so callers can ask
// here first.
bool isRenameable(ObjectKind kind) {
    switch (kind) {
        case ObjectKind::Event:
        case ObjectKind::Effect:
        case ObjectKind::EventGroup:
        case ObjectKind::Font:
        case ObjectKind::FontTexture:
        case ObjectKind::Scene: return true;
        default: return false;
    }
}

// Returns the name the object had before. Uniqueness is not checked here; renameIfFree does that
// first and then calls this.
std::string renameObject(Demo& demo, ObjectKind kind, std::size_t index, std::string newName) {
    if (!isRenameable(kind)) throw std::logic_error("renameObject: objects of this kind are known by their file name");
    std::string oldName = withCollection(demo, kind, [&](auto& collection) -> std::string {
        checkIndex(index, collection.size(), "renameObject");
        auto& object = *collection[index];
        // The visitor is compiled for each collection, including objects without a name member,
        // which need the empty branch to compile. The kind check above keeps that branch from
        // being reached.
        if constexpr (requires { object.name = std::string(); }) {
            return std::exchange(object.name, newName);
        } else {
            return {};
        }
    });
    // Typing the same text again is no edit; a history would fill with empty steps.
    if (oldName == newName) return oldName;
    markChanged(demo);
    if (recorder()) recorder()->renamed(demo, kind, index, oldName, newName);
    return oldName;
}

namespace {

// Picks the same field as nameOf but returns a reference, so the searches below compare names
// without copying them.
template <class T>
const std::string& keyName(const T& object) {
    if constexpr (std::is_same_v<T, ShaderProgram>) return object.fragmentFilename;
    else if constexpr (std::is_same_v<T, Model>) return object.filename;
    else return object.name;
}

}  // namespace

const char* kindLabel(ObjectKind kind) {
    switch (kind) {
        case ObjectKind::Event: return "event";
        case ObjectKind::Effect: return "effect";
        case ObjectKind::ShaderProgram: return "shader program";
        case ObjectKind::Texture: return "texture";
        case ObjectKind::AudioSample: return "audio sample";
        case ObjectKind::EventGroup: return "event group";
        case ObjectKind::Font: return "font";
        case ObjectKind::FontTexture: return "font texture";
        case ObjectKind::Data: return "data";
        case ObjectKind::Model: return "model";
        case ObjectKind::Scene: return "scene";
    }
    return "object";
}

// Searches only objects of the same kind, so an event and an effect may share a name. The index in
// except is skipped, which lets an object keep its own name during a rename.
bool nameTaken(Demo& demo, ObjectKind kind, std::string_view name, std::size_t except) {
    return withCollection(demo, kind, [&](auto& collection) {
        for (std::size_t i = 0; i < collection.size(); ++i)
            if (i != except && keyName(*collection[i]) == name) return true;
        return false;
    });
}

// Returns an empty string when the rename went through, or else the sentence to show the user,
// with the object left unchanged. Kinds that cannot be renamed still throw from renameObject.
std::string renameIfFree(Demo& demo, ObjectKind kind, std::size_t index, std::string newName) {
    const std::string current = objectName(demo, kind, index);
    if (newName != current && nameTaken(demo, kind, newName, index)) {
        return std::string("Another ") + kindLabel(kind) + " is already named \"" + newName + "\"; the " +
               kindLabel(kind) + " keeps the name \"" + current + "\"";
    }
    renameObject(demo, kind, index, std::move(newName));
    return {};
}

// Gives the base itself when it is free, or else the first free numbered form, counting from 2.
// The name is not reserved, so the caller should use it before adding another object.
std::string freeName(Demo& demo, ObjectKind kind, const std::string& base) {
    if (!nameTaken(demo, kind, base)) return base;
    // A file name keeps its extension last, so the file still opens as what it is.
    const std::size_t slash = base.find_last_of('/');
    std::size_t dot = base.find_last_of('.');
    // Without a usable extension the number goes at the end. A dot in front of the last slash
    // belongs to a folder and a leading dot starts a hidden file's name, so neither counts.
    if (dot == std::string::npos || dot == 0 || (slash != std::string::npos && dot < slash)) dot = base.size();
    for (int number = 2;; ++number) {
        // With "wood.png" taken, the dot is at 4 and the first candidate is "wood 2.png", then
        // "wood 3.png".
        std::string candidate = base.substr(0, dot) + " " + std::to_string(number) + base.substr(dot);
        if (!nameTaken(demo, kind, candidate)) return candidate;
    }
}

std::vector<std::string> duplicateNames(Demo& demo) {
    std::vector<std::string> lines;
    for (ObjectKind kind : {ObjectKind::Event, ObjectKind::Effect, ObjectKind::ShaderProgram, ObjectKind::Texture,
                            ObjectKind::AudioSample, ObjectKind::EventGroup, ObjectKind::Font, ObjectKind::FontTexture,
                            ObjectKind::Data, ObjectKind::Model, ObjectKind::Scene}) {
        withCollection(demo, kind, [&](auto& collection) {
            std::map<std::string, int> counts;
            std::vector<std::string> order;
            for (const auto& object : collection) {
                // The old count is 1 exactly at the second sighting, so a name held by three
                // objects is listed once, and its line below reports the full count of 3.
                if (counts[keyName(*object)]++ == 1) order.push_back(keyName(*object));
            }
            for (const std::string& name : order) {
                lines.push_back(std::string("Duplicate ") + kindLabel(kind) + " name \"" + name + "\" (" +
                                std::to_string(counts[name]) + " objects): references reach the later one");
            }
            return 0;
        });
    }
    return lines;
}

void appendGroupMember(Demo& demo, EventGroup& group, Event* event) {
    insertGroupMember(demo, group, group.events.size(), event);
}

// The group holds a plain pointer, so the event must already be owned by the project. The same
// event may be inserted more than once, as a removal clears each of its entries.
void insertGroupMember(Demo& demo, EventGroup& group, std::size_t position, Event* event) {
    if (!holds(demo.events, event)) throw std::logic_error("insertGroupMember: the event is not in the project");
    checkInsertIndex(position, group.events.size(), "insertGroupMember");
    group.events.insert(group.events.begin() + static_cast<std::ptrdiff_t>(position), event);
    markChanged(demo);
    if (recorder()) recorder()->memberInserted(demo, group, position, event);
}

// Takes out one entry only. The event stays in the project, and the pointer returned does not pass
// ownership.
Event* removeGroupMember(Demo& demo, EventGroup& group, std::size_t position) {
    checkIndex(position, group.events.size(), "removeGroupMember");
    Event* member = group.events[position];
    group.events.erase(group.events.begin() + static_cast<std::ptrdiff_t>(position));
    markChanged(demo);
    if (recorder()) recorder()->memberRemoved(demo, group, position, member);
    return member;
}

// Each successful edit raises the revision, so code that remembers an earlier value can tell that
// the project has changed since.
void markChanged(Demo& demo) { ++demo.revision; }

void setProjectEditListener(ProjectEditListener newListener) { listener() = std::move(newListener); }

void setProjectRestoreListener(ProjectEditListener newListener) { restoreListener() = std::move(newListener); }

// Passing null turns recording off, as each edit tests the pointer first.
void setProjectEditRecorder(ProjectEditRecorder* newRecorder) { recorder() = newRecorder; }

// The template bodies are in this file, so other files can link only to the instances made here. A
// new object type needs its own line below.
#define VELLORAN_PROJECT_EDITS_FOR(T)                    \
    template T* addObject<T>(Demo&, std::unique_ptr<T>); \
    template T* insertObject<T>(Demo&, std::unique_ptr<T>, std::size_t);
VELLORAN_PROJECT_EDITS_FOR(Event)
VELLORAN_PROJECT_EDITS_FOR(Effect)
VELLORAN_PROJECT_EDITS_FOR(ShaderProgram)
VELLORAN_PROJECT_EDITS_FOR(Texture)
VELLORAN_PROJECT_EDITS_FOR(AudioSample)
VELLORAN_PROJECT_EDITS_FOR(EventGroup)
VELLORAN_PROJECT_EDITS_FOR(Font)
VELLORAN_PROJECT_EDITS_FOR(FontTexture)
VELLORAN_PROJECT_EDITS_FOR(Data)
VELLORAN_PROJECT_EDITS_FOR(Model)
VELLORAN_PROJECT_EDITS_FOR(Scene)
#undef VELLORAN_PROJECT_EDITS_FOR

}  // namespace velloran
