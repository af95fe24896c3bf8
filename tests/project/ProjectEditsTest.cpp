/*
 * Checks the edits of a project: removing, restoring, moving, renaming and grouping its objects.
 * Each test starts from a fresh project whose objects refer to one another, with its JSON text and
 * binary bytes kept as the state to return to. After an edit, the helpers collect the pointers
 * between objects, look for one that leaves the project, and load both encodings back to compare
 * them. Removal hands back a record that owns the object and lists the slots it cleared, and
 * restoring from such records has to run in reverse order of removal.
 */
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <set>
#include <stdexcept>

#include "assets/BuiltinAssets.h"
#include "audio/AudioSample.h"
#include "persistence/BinaryStream.h"
#include "persistence/Data.h"
#include "persistence/JsonValue.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "project/ProjectFiles.h"
#include "render/Effect.h"
#include "render/Font.h"
#include "render/FontTexture.h"
#include "render/Model.h"
#include "render/Scene.h"
#include "render/ShaderProgram.h"
#include "render/ShaderSources.h"
#include "render/Texture.h"
#include "tests/project/CrossReferencedProject.h"
#include "tests/support/TestSupport.h"
#include "timeline/Event.h"
#include "timeline/EventGroup.h"

using namespace velloran;

namespace {

// The loops over kinds run through this list, so a kind left out of it would go untested without a
// failure.
constexpr ObjectKind AllKinds[] = {
    ObjectKind::Event,       ObjectKind::Effect,     ObjectKind::ShaderProgram, ObjectKind::Texture,
    ObjectKind::AudioSample, ObjectKind::EventGroup, ObjectKind::Font,          ObjectKind::FontTexture,
    ObjectKind::Data,        ObjectKind::Model,      ObjectKind::Scene,
};
// Indexed by the enum value, so the order here has to be that of the ObjectKind enumerators, not
// just that of AllKinds.
constexpr const char* KindNames[] = {"event", "effect",       "program", "texture", "sample", "group",
                                     "font",  "font texture", "data",    "model",   "scene"};
const char* kindName(ObjectKind kind) { return KindNames[static_cast<int>(kind)]; }

// Two projects count as the same when these texts match, which makes names, order and saved
// references part of the comparison.
std::string dumpOf(Demo& demo) { return demo.toJson(false).dump(1, "  "); }

using test::difference;
using test::makeCrossReferencedProject;

// The collections have different element types, so the kind is mapped to its collection by hand.
// The return after the switch serves values outside the enumerators.
size_t sizeOf(Demo& demo, ObjectKind kind) {
    switch (kind) {
        case ObjectKind::Event: return demo.events.size();
        case ObjectKind::Effect: return demo.effects.size();
        case ObjectKind::ShaderProgram: return demo.shaders.size();
        case ObjectKind::Texture: return demo.textures.size();
        case ObjectKind::AudioSample: return demo.audioSamples.size();
        case ObjectKind::EventGroup: return demo.eventGroups.size();
        case ObjectKind::Font: return demo.fonts.size();
        case ObjectKind::FontTexture: return demo.fontTextures.size();
        case ObjectKind::Data: return demo.datas.size();
        case ObjectKind::Model: return demo.models.size();
        case ObjectKind::Scene: return demo.scenes.size();
    }
    return 0;
}

template <class T>
void addAll(std::set<const void*>& objects, const std::vector<std::unique_ptr<T>>& collection) {
    // Stores plain addresses as const void*, which lets objects of unrelated types share one set.
    // The set owns nothing and is out of date after the next edit that adds or removes an object.
    for (const auto& object : collection) objects.insert(object.get());
}

std::set<const void*> objectsOf(Demo& demo) {
    std::set<const void*> objects;
    addAll(objects, demo.events);
    addAll(objects, demo.effects);
    addAll(objects, demo.shaders);
    addAll(objects, demo.textures);
    addAll(objects, demo.audioSamples);
    addAll(objects, demo.eventGroups);
    addAll(objects, demo.fonts);
    addAll(objects, demo.fontTextures);
    addAll(objects, demo.datas);
    addAll(objects, demo.models);
    addAll(objects, demo.scenes);
    return objects;
}

// Every reference between objects of the project (lists entry by entry), named by where it sits.
std::vector<std::pair<std::string, const void*>> referencesIn(Demo& demo) {
    std::vector<std::pair<std::string, const void*>> refs;
    auto add = [&](const std::string& where, const void* target) { refs.emplace_back(where, target); };
    // Single fields are skipped when null, but list entries are added as they are. A null left in
    // a list therefore shows up as dangling, since no object of the project has that address.
    auto addList = [&](const std::string& where, const auto& list) {
        for (size_t i = 0; i < list.size(); ++i) add(where + "[" + std::to_string(i) + "]", list[i]);
    };
    for (auto& event : demo.events) {
        if (event->effect) add("event " + event->name + " effect", event->effect);
        if (event->audioSample) add("event " + event->name + " sample", event->audioSample);
        if (event->group) add("event " + event->name + " group", event->group);
    }
    for (auto& group : demo.eventGroups) addList("group " + group->name + " members", group->events);
    for (auto& effect : demo.effects) {
        if (effect->program) add("effect " + effect->name + " program", effect->program);
        if (effect->scene) add("effect " + effect->name + " scene", effect->scene);
        addList("effect " + effect->name + " textures", effect->textures);
        addList("effect " + effect->name + " font textures", effect->fontTextures);
        addList("effect " + effect->name + " input effects", effect->inputEffects);
    }
    for (auto& fontTexture : demo.fontTextures) {
        if (fontTexture->font) add("font texture " + fontTexture->name + " font", fontTexture->font);
    }
    for (auto& scene : demo.scenes) {
        if (scene->camera_scene) add("scene " + scene->name + " linked scene", scene->camera_scene);
        // A scene may have no root node, so that is checked before its model is read.
        if (scene->root_node && scene->root_node->model)
            add("scene " + scene->name + " model", scene->root_node->model);
    }
    // The loop event is kept in the shell state rather than in the project, so going through the
    // project's collections alone would miss it.
    if (shell().loopEvent) add("loop event", shell().loopEvent);
    if (demo.cameraControlEvent) add("camera-control event", demo.cameraControlEvent);
    return refs;
}

// Empty when every reference reaches an object of the project, else the first one that does not.
std::string danglingReference(Demo& demo) {
    const std::set<const void*> objects = objectsOf(demo);
    for (const auto& [where, target] : referencesIn(demo)) {
        // Only the address is looked up and the target is never dereferenced, so this also works
        // when the target has already been destroyed.
        if (!objects.count(target)) return where;
    }
    return {};
}

// The project saved complete as JSON and as a binary record, each loaded back and dumped.
void expectSavesLoadBackTheSame(Demo& demo, const std::string& label) {
    // This one text is the yardstick for both encodings. The binary copy is compared through its
    // JSON dump too, so a value lost in the binary form appears as a readable difference.
    const std::string dump = dumpOf(demo);
    JsonValue parsed = JsonValue::parse(dump);
    Demo fromJson(parsed);
    EXPECT_EQ(difference(dumpOf(fromJson), dump), "") << label << ", JSON";
    // The message after << is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(fromJson.problems.empty()) << label << ": " << fromJson.problems.front();
    const std::vector<uint8_t> bytes = binaryProjectBytes(demo);
    // The reader is given a pointer into bytes, which stays in scope until the project has been
    // loaded.
    BinaryReader in(bytes.data(), bytes.size());
    Demo fromBinary(in);
    EXPECT_EQ(difference(dumpOf(fromBinary), dump), "") << label << ", binary";
    EXPECT_TRUE(fromBinary.problems.empty()) << label << ": " << fromBinary.problems.front();
}

class ProjectEdits : public ::testing::Test {
protected:
    // Runs before each test on a new fixture object, so edits of one test never reach the next.
    // Both snapshots are taken before the first edit.
    void SetUp() override {
        demo = makeCrossReferencedProject();
        original = dumpOf(*demo);
        originalBytes = binaryProjectBytes(*demo);
    }

    std::unique_ptr<Demo> demo;
    std::string original;
    std::vector<uint8_t> originalBytes;
};

}  // namespace

// Checks the starting point the other tests rely on. If a kind had no objects, the loops over its
// indexes would pass without testing anything.
TEST_F(ProjectEdits, TheFixtureSavesAndLoadsWithoutProblems) {
    ASSERT_EQ(danglingReference(*demo), "");
    expectSavesLoadBackTheSame(*demo, "fixture");
    for (ObjectKind kind : AllKinds) EXPECT_GT(sizeOf(*demo, kind), 0u) << kindName(kind);
}

// Every object of every kind: removal leaves nothing pointing at it (the fields, then both
// encodings loaded back), and restoring gives back the very same project.
TEST_F(ProjectEdits, RemovalLeavesNoReferenceAndRestoringGivesTheSameProject) {
    // Taken before the loop to compare identity: after a restore, both the shell and the
    // camera-control field must hold this same event again, not just one with an equal name.
    Event* const loop = shell().loopEvent;
    for (ObjectKind kind : AllKinds) {
        // Each round puts its object back at the same index, so the size stays the same and every
        // index is visited once.
        for (size_t index = 0; index < sizeOf(*demo, kind); ++index) {
            const std::string label = std::string(kindName(kind)) + " " + std::to_string(index);
            const size_t before = demo->totalObjects();
            RemovedObject removed = removeObject(*demo, kind, index);
            ASSERT_NE(removed.address(), nullptr) << label;
            EXPECT_EQ(demo->totalObjects(), before - 1) << label;
            // The record still owns the object, so its address is valid and can be compared, but
            // the project must no longer list it.
            EXPECT_FALSE(objectsOf(*demo).count(removed.address())) << label;
            EXPECT_EQ(danglingReference(*demo), "") << label;
            expectSavesLoadBackTheSame(*demo, label + " removed");

            restoreObject(*demo, std::move(removed));
            EXPECT_EQ(difference(dumpOf(*demo), original), "") << label << " restored";
            // The bytes are compared as well as the text, so a change that only the binary form
            // shows is caught too.
            EXPECT_EQ(binaryProjectBytes(*demo), originalBytes) << label << " restored";
            EXPECT_EQ(shell().loopEvent, loop) << label;
            EXPECT_EQ(demo->cameraControlEvent, loop) << label;
        }
    }
}

TEST_F(ProjectEdits, RemovalRecordsEverySlotItCleared) {
    // One removal and the slots it must record, in the order they are recorded. The position
    // counts within a list field and is 0 for a single reference. An object used several times
    // gives one entry per use: effect 0 is drawn by two events and fills three input slots, which
    // makes five entries.
    struct Case {
        ObjectKind kind;
        size_t index;
        std::vector<std::pair<ReferenceField, size_t>> cleared;  // field and list position
    } cases[] = {
        {ObjectKind::Event,
         0,  // "intro"
         {{ReferenceField::GroupMember, 0},
          {ReferenceField::GroupMember, 2},
          {ReferenceField::GroupMember, 1},
          {ReferenceField::LoopEvent, 0},
          {ReferenceField::CameraControlEvent, 0}}},
        {ObjectKind::Event, 4, {{ReferenceField::GroupMember, 0}}},  // "replay", in "chorus"
        {ObjectKind::Effect,
         0,  // "input"
         {{ReferenceField::EventEffect, 0},
          {ReferenceField::EventEffect, 0},
          {ReferenceField::EffectInputEffect, 0},
          {ReferenceField::EffectInputEffect, 2},
          {ReferenceField::EffectInputEffect, 0}}},
        {ObjectKind::ShaderProgram, 0, {{ReferenceField::EffectProgram, 0}, {ReferenceField::EffectProgram, 0}}},
        {ObjectKind::Texture,
         0,
         {{ReferenceField::EffectTexture, 0}, {ReferenceField::EffectTexture, 0}, {ReferenceField::EffectTexture, 2}}},
        {ObjectKind::AudioSample, 0, {{ReferenceField::EventAudioSample, 0}}},
        {ObjectKind::EventGroup, 0, {{ReferenceField::EventGroup, 0}, {ReferenceField::EventGroup, 0}}},
        {ObjectKind::Font, 0, {{ReferenceField::FontTextureFont, 0}, {ReferenceField::FontTextureFont, 0}}},
        {ObjectKind::FontTexture,
         1,  // "subtitle"
         {{ReferenceField::EffectFontTexture, 1}, {ReferenceField::EffectFontTexture, 0}}},
        {ObjectKind::Data, 0, {}},
        {ObjectKind::Model, 0, {{ReferenceField::NodeModel, 0}, {ReferenceField::NodeModel, 0}}},
        {ObjectKind::Scene, 0, {{ReferenceField::EffectScene, 0}, {ReferenceField::SceneCameraScene, 0}}},
    };
    // The cases share one project. Each restores its object before the next starts, so the indexes
    // in the table always refer to the complete project.
    for (const Case& c : cases) {
        const std::string label = std::string(kindName(c.kind)) + " " + std::to_string(c.index);
        RemovedObject removed = removeObject(*demo, c.kind, c.index);
        EXPECT_EQ(removed.kind, c.kind) << label;
        EXPECT_EQ(removed.index, c.index) << label;
        std::vector<std::pair<ReferenceField, size_t>> cleared;
        // Only the field and position are compared, so the table needs no pointers to the objects
        // that held the slots.
        for (const ClearedReference& slot : removed.cleared) cleared.emplace_back(slot.field, slot.position);
        EXPECT_EQ(cleared, c.cleared) << label;
        restoreObject(*demo, std::move(removed));
    }
    EXPECT_EQ(difference(dumpOf(*demo), original), "");
}

TEST_F(ProjectEdits, ARemovedObjectKeepsItsGlResourcesUntilTheRecordDies) {
    Texture* texture = demo->textures[0].get();
    // The name is copied because the texture object is destroyed with the record, and reading it
    // through the pointer afterwards would be a use after free. The check below shows that the
    // name is live first, without which the final "not a texture" would prove nothing.
    const GLuint name = texture->glTexture;
    ASSERT_TRUE(glIsTexture(name));
    {
        // The inner block sets the lifetime of the record. The texture outlives its removal from
        // the project and goes when the record does, at the closing brace.
        RemovedObject removed = removeObject(*demo, ObjectKind::Texture, 0);
        EXPECT_EQ(removed.address(), texture);
        EXPECT_TRUE(glIsTexture(name));
    }
    EXPECT_FALSE(glIsTexture(name));
    // The references were cleared on removal, so destroying the object later leaves no pointer
    // behind.
    EXPECT_EQ(danglingReference(*demo), "");
    expectSavesLoadBackTheSame(*demo, "texture destroyed");
}

// Undo takes removals back last first; the project then comes back whole.
TEST_F(ProjectEdits, RemovalsUndoneInReverseOrderGiveTheSameProject) {
    std::vector<RemovedObject> removals;
    // Each index applies to the project as the earlier removals left it. Taking event 3 before
    // event 0 keeps both numbers the same as in the full project.
    removals.push_back(removeObject(*demo, ObjectKind::Effect, 1));  // "main", which event "main" draws
    removals.push_back(removeObject(*demo, ObjectKind::Event, 3));   // event "main", in group "verse"
    removals.push_back(removeObject(*demo, ObjectKind::EventGroup, 0));
    removals.push_back(removeObject(*demo, ObjectKind::Event, 0));  // "intro", the loop event
    removals.push_back(removeObject(*demo, ObjectKind::Scene, 1));
    removals.push_back(removeObject(*demo, ObjectKind::Model, 0));
    EXPECT_EQ(danglingReference(*demo), "");
    expectSavesLoadBackTheSame(*demo, "after six removals");
    // A record fits only the state right after its own removal. Effect "main" was removed while
    // event "main" was still present, so it must come back last, when that event is there again to
    // receive it.
    for (auto it = removals.rbegin(); it != removals.rend(); ++it) restoreObject(*demo, std::move(*it));
    EXPECT_EQ(difference(dumpOf(*demo), original), "");
    EXPECT_EQ(binaryProjectBytes(*demo), originalBytes);
}

TEST_F(ProjectEdits, ARestoreThatNoLongerFitsIsRefusedAndChangesNothing) {
    // This record remembers a cleared slot in event "main". The next removal takes that event out
    // of the project, so the slot cannot be filled until the event is back.
    RemovedObject effect = removeObject(*demo, ObjectKind::Effect, 1);  // event "main" loses its effect
    RemovedObject event = removeObject(*demo, ObjectKind::Event, 3);    // ... and then leaves too
    const std::string removedBoth = dumpOf(*demo);
    const uint64_t revision = demo->revision;
    // std::move is only a cast, so the caller's record stays whole when the restore throws before
    // taking the object. The same record is used again below.
    EXPECT_THROW(restoreObject(*demo, std::move(effect)), std::logic_error) << "its event is gone";
    EXPECT_EQ(difference(dumpOf(*demo), removedBoth), "");
    EXPECT_EQ(demo->revision, revision);
    ASSERT_NE(effect.object, nullptr) << "a refused record still owns its object";
    // The event returns first, still without an effect, and restoring the effect then fills that
    // slot.
    restoreObject(*demo, std::move(event));
    restoreObject(*demo, std::move(effect));
    EXPECT_EQ(difference(dumpOf(*demo), original), "");
}

// A reference the user set again since the removal keeps the new choice.
TEST_F(ProjectEdits, ARefilledSlotKeepsItsNewObjectOnRestore) {
    Effect* input = demo->effects[0].get();
    Effect* main = demo->effects[1].get();
    // Taken before the removal, while its index is 1. The index then drops to 0, but the pointer
    // stays valid because the collection holds the objects through unique_ptr.
    ShaderProgram* other = demo->shaders[1].get();
    RemovedObject program = removeObject(*demo, ObjectKind::ShaderProgram, 0);
    EXPECT_EQ(input->program, nullptr);
    // Program 0 was used by both effects, so two slots are now null. Only this one is filled by
    // hand.
    input->program = other;
    restoreObject(*demo, std::move(program));
    // A restore fills a recorded slot only if it is still null: "input" keeps the other program,
    // while "main" gets the old one back.
    EXPECT_EQ(input->program, other);
    EXPECT_EQ(main->program, demo->shaders[0].get());
}

TEST_F(ProjectEdits, TheListenerHearsOnceForEachRemovedObjectAfterItsReferencesWereCleared) {
    std::vector<std::pair<ObjectKind, const void*>> heard;
    std::vector<std::string> danglingWhenHeard;
    setProjectEditListener([&](ObjectKind kind, const void* object) {
        heard.emplace_back(kind, object);
        // The references are collected inside the callback, at the moment of the notice. A check
        // after the edit could not tell whether the slots were cleared before or after the
        // listener heard.
        for (const auto& [where, target] : referencesIn(*demo)) {
            if (target == object) danglingWhenHeard.push_back(where);
        }
    });
    RemovedObject a = removeObject(*demo, ObjectKind::Effect, 0);
    RemovedObject b = removeObject(*demo, ObjectKind::Event, 0);
    RemovedObject c = removeObject(*demo, ObjectKind::Data, 0);
    // Moving, renaming and restoring must not notify, so these three calls add nothing to the
    // expected list.
    moveObject(*demo, ObjectKind::Event, 0, 1);
    renameObject(*demo, ObjectKind::Scene, 0, "renamed");
    restoreObject(*demo, std::move(c));
    // Records a and b still hold their objects. Record c gave its object back to the project, so
    // the address is read from there. Removing the effect clears five slots but still gives a
    // single notice.
    const std::vector<std::pair<ObjectKind, const void*>> expected = {
        {ObjectKind::Effect, a.address()}, {ObjectKind::Event, b.address()}, {ObjectKind::Data, demo->datas[0].get()}};
    EXPECT_EQ(heard, expected);
    EXPECT_TRUE(danglingWhenHeard.empty()) << danglingWhenHeard.front();
}

TEST_F(ProjectEdits, MovesAndSwapsReorderAndRoundTrip) {
    std::vector<std::string> names;
    // Refills the shared vector and returns it by value, so start keeps the original order while
    // later calls overwrite names.
    auto eventNames = [&] {
        names.clear();
        for (auto& event : demo->events) names.push_back(event->name);
        return names;
    };
    const std::vector<std::string> start = eventNames();
    ASSERT_EQ(start[0], "intro");

    // The second index is where the object ends up, counted in the finished order: "intro" goes
    // from 0 to 2, and "outro" and "hit" move up by one.
    moveObject(*demo, ObjectKind::Event, 0, 2);
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"outro", "hit", "intro", "main", "replay", "again", "nested"}));
    moveObject(*demo, ObjectKind::Event, 2, 0);
    EXPECT_EQ(eventNames(), start);
    // Moving towards the front pushes the events in between back by one. The move from 1 to 6
    // undoes it exactly.
    moveObject(*demo, ObjectKind::Event, 6, 1);
    EXPECT_EQ(eventNames()[1], "nested");
    moveObject(*demo, ObjectKind::Event, 1, 6);
    swapObjects(*demo, ObjectKind::Event, 3, 4);  // "Down" on "main"
    EXPECT_EQ(eventNames()[3], "replay");
    // The order of the two indexes makes no difference, so the same swap written the other way
    // round undoes the first.
    swapObjects(*demo, ObjectKind::Event, 4, 3);  // "Up" on it again
    EXPECT_EQ(difference(dumpOf(*demo), original), "");

    // Every kind reorders through the same edit, and references follow the objects.
    for (ObjectKind kind : AllKinds) {
        // With a single object there is no second position to move to.
        if (sizeOf(*demo, kind) < 2) continue;
        moveObject(*demo, kind, 0, 1);
        EXPECT_EQ(danglingReference(*demo), "") << kindName(kind);
        expectSavesLoadBackTheSame(*demo, std::string("moved ") + kindName(kind));
        moveObject(*demo, kind, 1, 0);
        EXPECT_EQ(difference(dumpOf(*demo), original), "") << kindName(kind);
    }
}

TEST_F(ProjectEdits, RenamesReturnTheOldNameAndReferencesFollow) {
    for (ObjectKind kind : AllKinds) {
        const std::string label = kindName(kind);
        // Kinds that cannot be renamed must throw and leave the revision alone, so a refused
        // rename does not look like a change.
        if (!isRenameable(kind)) {
            const uint64_t revision = demo->revision;
            EXPECT_THROW(renameObject(*demo, kind, 0, "x"), std::logic_error) << label;
            EXPECT_EQ(demo->revision, revision) << label;
            continue;
        }
        // The old name is returned so that the caller can undo the rename. Passing it back below
        // returns the temporary name and restores the original text.
        const std::string oldName = renameObject(*demo, kind, 0, "renamed " + label);
        EXPECT_NE(oldName, "renamed " + label);
        EXPECT_EQ(danglingReference(*demo), "") << label;
        expectSavesLoadBackTheSame(*demo, "renamed " + label);
        EXPECT_EQ(renameObject(*demo, kind, 0, oldName), "renamed " + label);
        EXPECT_EQ(difference(dumpOf(*demo), original), "") << label;
    }
    // What JSON references store follows the rename.
    renameObject(*demo, ObjectKind::Effect, 0, "source");
    // The search includes the quotes, so it finds "input" only as a complete JSON string and not
    // as part of a longer one.
    EXPECT_EQ(dumpOf(*demo).find("\"input\""), std::string::npos);
    JsonValue json = demo->toJson(false);
    // The first event draws effect 0, and effect 1 has it as its first input. Both must now save
    // the new name.
    EXPECT_EQ(json.member("events").element(0).member("effect").toText(), "source");
    EXPECT_EQ(json.member("effects").element(1).member("effects").element(0).toText(), "source");
    EXPECT_EQ(std::vector<ObjectKind>({ObjectKind::Event, ObjectKind::Effect, ObjectKind::EventGroup, ObjectKind::Font,
                                       ObjectKind::FontTexture, ObjectKind::Scene}),
              [] {
                  // Filters AllKinds, so the result keeps that order, and the expected list is
                  // written in the same order.
                  std::vector<ObjectKind> renameable;
                  for (ObjectKind kind : AllKinds) {
                      if (isRenameable(kind)) renameable.push_back(kind);
                  }
                  return renameable;
              }());
}

TEST_F(ProjectEdits, GroupMembersComeAndGoWhileTheEventsStay) {
    EventGroup& verse = *demo->eventGroups[0];
    Event* hit = demo->events[2].get();
    ASSERT_EQ(verse.events[1], hit);
    // The number is a position in the group, not in the project: member 1 of "verse" is event 2 of
    // the project. The call returns the event, which is what the insert below needs to undo it.
    EXPECT_EQ(removeGroupMember(*demo, verse, 1), hit);
    EXPECT_EQ(verse.events.size(), 3u);
    EXPECT_EQ(demo->events[2].get(), hit) << "the event stays in the project";
    insertGroupMember(*demo, verse, 1, hit);
    EXPECT_EQ(difference(dumpOf(*demo), original), "");

    Event* outro = demo->events[1].get();
    // A group may hold the same event more than once. Its four members become six, with "outro" at
    // both 4 and 5.
    appendGroupMember(*demo, verse, outro);
    appendGroupMember(*demo, verse, outro);
    EXPECT_EQ(verse.events.size(), 6u);
    EXPECT_EQ(verse.events[5], outro);
    expectSavesLoadBackTheSame(*demo, "members appended");

    // This event is not owned by the project, so a group that took it would hold a reference the
    // project cannot save or keep alive.
    Event stranger;
    EXPECT_THROW(appendGroupMember(*demo, verse, &stranger), std::logic_error);
    EXPECT_THROW(appendGroupMember(*demo, verse, nullptr), std::logic_error);
    // Six members have the positions 0 to 5, so 6 is the first one out of range.
    EXPECT_THROW(removeGroupMember(*demo, verse, 6), std::out_of_range);
    EXPECT_EQ(verse.events.size(), 6u);
}

TEST_F(ProjectEdits, AddAndInsertPlaceObjectsAndEveryEditBumpsTheRevision) {
    uint64_t revision = demo->revision;
    // Each edit must raise the revision by exactly one. The current value then becomes the new
    // base, so one wrong step does not make the following checks fail as well.
    auto expectBump = [&](const char* what) {
        EXPECT_EQ(demo->revision, revision + 1) << what;
        revision = demo->revision;
    };
    // Ownership passes to the project, and the returned plain pointer is valid while the object
    // exists.
    Effect* added = addObject(*demo, std::make_unique<Effect>("added"));
    expectBump("add");
    EXPECT_EQ(demo->effects.back().get(), added);
    Effect* inserted = insertObject(*demo, std::make_unique<Effect>("inserted"), 1);
    expectBump("insert");
    EXPECT_EQ(demo->effects[1].get(), inserted);
    RemovedObject removed = removeObject(*demo, ObjectKind::Effect, 1);
    expectBump("remove");
    restoreObject(*demo, std::move(removed));
    expectBump("restore");
    moveObject(*demo, ObjectKind::Effect, 0, 2);
    expectBump("move");
    swapObjects(*demo, ObjectKind::Effect, 0, 2);
    expectBump("swap");
    renameObject(*demo, ObjectKind::Effect, 0, "again");
    expectBump("rename");
    appendGroupMember(*demo, *demo->eventGroups[0], demo->events[0].get());
    expectBump("append member");
    removeGroupMember(*demo, *demo->eventGroups[0], 0);
    expectBump("remove member");
    // Raises the revision without an edit of its own, for code that writes to a field directly.
    markChanged(*demo);
    expectBump("markChanged");

    // Edits that cannot be done throw and change nothing.
    const std::string before = dumpOf(*demo);
    // The project has one data object, one model and two scenes, so the indexes 1, 1 and 2 are
    // each the first past the end.
    EXPECT_THROW(removeObject(*demo, ObjectKind::Data, 1), std::out_of_range);
    EXPECT_THROW(moveObject(*demo, ObjectKind::Effect, 0, 99), std::out_of_range);
    EXPECT_THROW(swapObjects(*demo, ObjectKind::Model, 1, 0), std::out_of_range);
    EXPECT_THROW(insertObject(*demo, std::make_unique<Effect>("late"), 99), std::out_of_range);
    EXPECT_THROW(renameObject(*demo, ObjectKind::Scene, 2, "x"), std::out_of_range);
    // One check covers all five refused edits: a raise by any of them would show here.
    EXPECT_EQ(demo->revision, revision);
    EXPECT_EQ(difference(dumpOf(*demo), before), "");
}

// References in a project file find their objects by name, so a name another object of the same
// kind has is refused: the object keeps its name, the project is unchanged, and the message
// says which name and why. Its own name again, or a free one, is taken.
TEST_F(ProjectEdits, ARenameToANameItsKindAlreadyHasIsRefused) {
    for (ObjectKind kind : AllKinds) {
        const std::string label = kindName(kind);
        // A clash needs two objects of the same kind: object 1 asks for the name of object 0.
        if (!isRenameable(kind) || sizeOf(*demo, kind) < 2) continue;
        const std::string taken = objectName(*demo, kind, 0);
        const std::string own = objectName(*demo, kind, 1);
        const uint64_t revision = demo->revision;
        // Reports a refusal as text instead of throwing, and returns an empty string when the
        // rename is accepted.
        const std::string refusal = renameIfFree(*demo, kind, 1, taken);
        EXPECT_NE(refusal.find("\"" + taken + "\""), std::string::npos) << label << ": " << refusal;
        EXPECT_NE(refusal.find("\"" + own + "\""), std::string::npos) << label << ": " << refusal;
        EXPECT_EQ(objectName(*demo, kind, 1), own) << label;
        EXPECT_EQ(demo->revision, revision) << label;
        EXPECT_EQ(difference(dumpOf(*demo), original), "") << label;

        // The object's own name must not count as taken by another, or confirming a name without
        // changing it would be refused.
        EXPECT_EQ(renameIfFree(*demo, kind, 1, own), "") << label;
        EXPECT_EQ(renameIfFree(*demo, kind, 1, own + " 2"), "") << label;
        EXPECT_EQ(objectName(*demo, kind, 1), own + " 2") << label;
        // Puts the name back, because the next kind is compared with the original text of the
        // whole project.
        renameObject(*demo, kind, 1, own);
    }
}

TEST_F(ProjectEdits, NewObjectsGetAFreeNameAndDuplicatesAreListed) {
    EXPECT_EQ(freeName(*demo, ObjectKind::Effect, "fresh"), "fresh");
    // A name in use gets the first free number, starting at 2. Once "main 2" exists as well, the
    // answer becomes "main 3".
    EXPECT_EQ(freeName(*demo, ObjectKind::Effect, "main"), "main 2");
    addObject(*demo, std::make_unique<Effect>("main 2"));
    EXPECT_EQ(freeName(*demo, ObjectKind::Effect, "main"), "main 3");
    // For file names the number goes before the extension, so the name keeps its ending.
    EXPECT_EQ(freeName(*demo, ObjectKind::Texture, "resources/a.png"), "resources/a 2.png");
    EXPECT_EQ(freeName(*demo, ObjectKind::Data, "resources/notes.bin"), "resources/notes 2.bin");

    EXPECT_TRUE(duplicateNames(*demo).empty());
    // renameObject does not look for clashes as renameIfFree does, so it can give scene 1 the name
    // of scene 0.
    renameObject(*demo, ObjectKind::Scene, 1, "near");
    const std::vector<std::string> duplicates = duplicateNames(*demo);
    // Two scenes share the name but give one entry: names are listed, not the objects that carry
    // them.
    ASSERT_EQ(duplicates.size(), 1u);
    EXPECT_NE(duplicates[0].find("scene name \"near\""), std::string::npos) << duplicates[0];
}
