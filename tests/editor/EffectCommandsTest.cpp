// The Effect Manager's commands on a small project, without a window: filtering, the input
// graph's cycle refusal, the list edits and deletion through the project edits.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editor/EditorState.h"
#include "editor/EffectCommands.h"
#include "project/Demo.h"
#include "render/EffectChannels.h"
#include "project/ProjectEdits.h"
#include "render/Effect.h"
#include "timeline/Event.h"

namespace velloran {
namespace {

TEST(EffectFilter, MatchesCaseSensitiveSubstringsAndNeverAnEmptyName) {
    struct Case {
        const char* name;
        const char* filter;
        bool shown;
    } cases[] = {
        {"backdrop", "", true},   {"", "", true},          {"", "a", false},
        {"backdrop", "drop", true}, {"backdrop", "Drop", false}, {"back", "backdrop", false},
        {"a\xc3\xa9z", "\xc3\xa9", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(effectMatchesFilter(c.name, c.filter), c.shown) << "'" << c.name << "' with filter '" << c.filter << "'";
}

class EffectEdits : public ::testing::Test {
protected:
    void SetUp() override {
        a = addObject(demo, std::make_unique<Effect>("a"));
        b = addObject(demo, std::make_unique<Effect>("b"));
        c = addObject(demo, std::make_unique<Effect>("c"));
    }
    Demo demo;
    Effect* a = nullptr;
    Effect* b = nullptr;
    Effect* c = nullptr;
};

TEST_F(EffectEdits, AnInputThatWouldCloseACycleIsRefused) {
    const uint64_t before = demo.revision;
    auto self = addInputEffect(demo, *a, a);
    ASSERT_TRUE(self);
    EXPECT_NE(self->find("own input"), std::string::npos) << *self;
    EXPECT_TRUE(a->inputEffects.empty());
    EXPECT_EQ(demo.revision, before) << "a refusal changes nothing";

    // c <- b <- a: a takes b, b takes c; then c taking a would close the loop through the chain.
    EXPECT_FALSE(addInputEffect(demo, *a, b));
    EXPECT_FALSE(addInputEffect(demo, *b, c));
    auto chain = addInputEffect(demo, *c, a);
    ASSERT_TRUE(chain);
    EXPECT_NE(chain->find("cycle"), std::string::npos) << *chain;
    EXPECT_TRUE(c->inputEffects.empty());
    auto direct = addInputEffect(demo, *b, a);
    EXPECT_TRUE(direct) << "b is a's input, so a cannot be b's";

    // The same input twice, or an input reachable along two paths, is no cycle.
    EXPECT_FALSE(addInputEffect(demo, *a, b));
    EXPECT_FALSE(addInputEffect(demo, *a, c));
    EXPECT_EQ(a->inputEffects.size(), 3u);
}

TEST_F(EffectEdits, TheCycleWalkEndsOnAGraphThatIsAlreadyCyclic) {
    // A loaded file may hold b <-> c already; asking about a must still give an answer.
    b->inputEffects.push_back(c);
    c->inputEffects.push_back(b);
    EXPECT_FALSE(inputWouldMakeCycle(*a, *b));
    EXPECT_TRUE(inputWouldMakeCycle(*b, *c));
}

TEST_F(EffectEdits, ListEditsRemoveEveryEntryAndSwapInPlace) {
    a->inputEffects = {b, c, b};
    removeInputEffect(demo, *a, b);
    EXPECT_EQ(a->inputEffects, (std::vector<Effect*>{c}));

    a->inputEffects = {b, c};
    swapEffectListEntries(demo, *a, EffectList::InputEffects, 0, 1);
    EXPECT_EQ(a->inputEffects, (std::vector<Effect*>{c, b}));
    swapEffectListEntries(demo, *a, EffectList::InputEffects, 1, 2);
    EXPECT_EQ(a->inputEffects, (std::vector<Effect*>{c, b})) << "a position past the end changes nothing";
}

// Channels name positions in the lists: they follow a swap and a removal, and a channel whose
// entry went reads nothing rather than its neighbour.
TEST_F(EffectEdits, ChannelsFollowTheEntriesTheListEditsMove) {
    auto channel = [](ChannelSource source, int32_t index) {
        EffectChannel made;
        made.source = source;
        made.index = index;
        return made;
    };
    a->inputEffects = {b, c, a};
    a->channels = {channel(ChannelSource::Effect, 0), channel(ChannelSource::Effect, 1),
                   channel(ChannelSource::Effect, 2), channel(ChannelSource::Keyboard, 0)};
    swapEffectListEntries(demo, *a, EffectList::InputEffects, 0, 1);
    EXPECT_EQ(a->channels[0].index, 1) << "b moved to position 1";
    EXPECT_EQ(a->channels[1].index, 0);
    removeInputEffect(demo, *a, c);  // c was at position 0
    ASSERT_EQ(a->inputEffects, (std::vector<Effect*>{b, a}));
    EXPECT_EQ(a->inputEffects[static_cast<std::size_t>(a->channels[0].index)], b);
    EXPECT_LT(a->channels[1].index, 0) << "the channel of the removed entry reads nothing";
    EXPECT_EQ(a->inputEffects[static_cast<std::size_t>(a->channels[2].index)], a);
    EXPECT_EQ(a->channels[3].index, 0) << "other sources are left alone";
}

TEST_F(EffectEdits, DeletingTheSelectedEffectClearsEveryReferenceToIt) {
    a->inputEffects = {b, c, b};
    Event* event = addEffectEvent(demo, *b, "show b");
    EXPECT_EQ(event->startBeat, 0.0f);
    EXPECT_EQ(event->endBeat, 64.0f);
    EditorState state;
    state.selections.selectedEffect = b;
    state.managers.effectToAdd = b;
    deleteSelectedEffect(demo, state.selections);
    EXPECT_EQ(state.selections.selectedEffect, nullptr);
    ASSERT_EQ(demo.effects.size(), 2u);
    EXPECT_EQ(a->inputEffects, (std::vector<Effect*>{c}));
    EXPECT_EQ(event->effect, nullptr);
    dropStaleEffectManagerChoices(demo, state);
    EXPECT_EQ(state.managers.effectToAdd, nullptr) << "the add combo forgets the removed effect";

    deleteSelectedEffect(demo, state.selections);  // nothing selected: nothing happens
    EXPECT_EQ(demo.effects.size(), 2u);
}

TEST_F(EffectEdits, NewEffectsAreUntitledAndEditHasNoProgramToOpen) {
    Effect* added = addUntitledEffect(demo);
    Effect* again = addUntitledEffect(demo);
    EXPECT_EQ(added->name, "untitled effect");
    EXPECT_EQ(again->name, "untitled effect 2") << "references find effects by name";
    EXPECT_EQ(demo.effects.back().get(), again);
    EXPECT_EQ(added->program, nullptr);
    EditorState state;
    state.windows.showShaderEditor = false;
    EXPECT_FALSE(requestProgramEdit(demo, *added, state));
    EXPECT_FALSE(state.windows.showShaderEditor);
    EXPECT_EQ(state.selections.requestedProgramIndex, -1);

    // The name another effect has is refused: the effect keeps its own and the reason is given.
    const std::string refused = renameEffect(demo, *again, "untitled effect");
    EXPECT_NE(refused.find("\"untitled effect\""), std::string::npos) << refused;
    EXPECT_EQ(again->name, "untitled effect 2");
    EXPECT_EQ(renameEffect(demo, *again, "second"), "");
    EXPECT_EQ(again->name, "second");
    EXPECT_EQ(effectIndex(demo, again), 4);
}

}  // namespace
}  // namespace velloran
