// The Effect Manager's commands on a small project, without a window: filtering, the input
// graph's cycle refusal, the list edits and deletion through the project edits, and the
// channel and pass settings with their undo.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "editor/EditorState.h"
#include "editor/EffectCommands.h"
#include "editor/InspectorWatch.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/EditHistory.h"
#include "render/EffectChannels.h"
#include "project/ProjectEdits.h"
#include "render/Effect.h"
#include "render/FontTexture.h"
#include "render/ShaderProgram.h"
#include "render/Texture.h"
#include "tests/support/TestSupport.h"
#include "timeline/Event.h"

namespace velloran {
namespace {

TEST(EffectFilter, MatchesCaseSensitiveSubstringsAndNeverAnEmptyName) {
    struct Case {
        const char* name;
        const char* filter;
        bool shown;
    } cases[] = {
        {"backdrop", "", true},
        {"", "", true},
        {"", "a", false},
        {"backdrop", "drop", true},
        {"backdrop", "Drop", false},
        {"back", "backdrop", false},
        {"a\xc3\xa9z", "\xc3\xa9", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(effectMatchesFilter(c.name, c.filter), c.shown)
            << "'" << c.name << "' with filter '" << c.filter << "'";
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
    state.effectManager.selected = b;
    state.effectManager.effectToAdd = b;
    deleteSelectedEffect(demo, state.effectManager.selected);
    EXPECT_EQ(state.effectManager.selected, nullptr);
    ASSERT_EQ(demo.effects.size(), 2u);
    EXPECT_EQ(a->inputEffects, (std::vector<Effect*>{c}));
    EXPECT_EQ(event->effect, nullptr);
    dropStaleEffectManagerChoices(demo, state);
    EXPECT_EQ(state.effectManager.effectToAdd, nullptr) << "the add combo forgets the removed effect";

    deleteSelectedEffect(demo, state.effectManager.selected);  // nothing selected: nothing happens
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
    EXPECT_EQ(state.shaderEditor.requestedProgramIndex, -1);

    // The name another effect has is refused: the effect keeps its own and the reason is given.
    const std::string refused = renameEffect(demo, *again, "untitled effect");
    EXPECT_NE(refused.find("\"untitled effect\""), std::string::npos) << refused;
    EXPECT_EQ(again->name, "untitled effect 2");
    EXPECT_EQ(renameEffect(demo, *again, "second"), "");
    EXPECT_EQ(again->name, "second");
    EXPECT_EQ(effectIndex(demo, again), 4);
}

EffectChannel channelOf(ChannelSource source, int32_t index = 0) {
    EffectChannel made;
    made.source = source;
    made.index = index;
    return made;
}

// An imported pass: a 2-D channel reading the noise stand-in, a cube and a 3-D channel as its
// shader declares them, reading itself and a cube-map pass among its input effects.
class ChannelEdits : public ::testing::Test {
protected:
    void SetUp() override {
        program = addObject(
            demo, std::make_unique<ShaderProgram>("",
                                                  "uniform samplerCube iChannel1; // uniform samplerCube iChannel0;\n"
                                                  "uniform /* a 3-D one */ sampler3D iChannel2;\n"
                                                  "void mainImage(out vec4 c, in vec2 p) { c = vec4(0); }\n",
                                                  nullptr, DataOnly));
        noise = addTexture("resources/pass noise.bmp");
        photo = addTexture("resources/photo.png");
        faces = addObject(demo, dataEffect("faces"));
        faces->floatTarget = faces->cubeTarget = true;
        pass = addObject(demo, dataEffect("Shader Buf A"));
        pass->program = program;
        pass->floatTarget = true;
        pass->textures = {noise};
        pass->inputEffects = {pass, faces};
        pass->channels = {channelOf(ChannelSource::Texture), channelOf(ChannelSource::CubeStandIn),
                          channelOf(ChannelSource::VolumeStandIn)};
    }
    // Programs, textures and effects without GL objects.
    static constexpr LoadOptions DataOnly{.dataOnly = true};
    static std::unique_ptr<Effect> dataEffect(std::string name) {
        return std::make_unique<Effect>(std::move(name), nullptr, nullptr, nullptr, false, false, nullptr, DataOnly);
    }

    Texture* addTexture(const char* name) {
        const std::string bytes = "not decoded";
        return addObject(demo, std::make_unique<Texture>(name, bytes.data(), bytes.size(), DataOnly));
    }

    Demo demo{DataOnly};
    ShaderProgram* program = nullptr;
    Texture* noise = nullptr;
    Texture* photo = nullptr;
    Effect* faces = nullptr;
    Effect* pass = nullptr;
};

TEST_F(ChannelEdits, ChannelsAreDescribedByWhatTheyRead) {
    FontTexture* text = addObject(demo, std::make_unique<FontTexture>("caption", 8, 8, nullptr, DataOnly));
    pass->fontTextures = {text};
    struct Case {
        EffectChannel channel;
        const char* words;
    } cases[] = {
        {channelOf(ChannelSource::None), "nothing"},
        {channelOf(ChannelSource::Texture, 0), "texture resources/pass noise.bmp"},
        {channelOf(ChannelSource::FontTexture, 0), "font texture caption"},
        {channelOf(ChannelSource::Effect, 0), "effect Shader Buf A (previous frame)"},
        {channelOf(ChannelSource::Effect, 1), "effect faces"},
        {channelOf(ChannelSource::Keyboard), "keyboard"},
        {channelOf(ChannelSource::Sound), "sound"},
        {channelOf(ChannelSource::CubeStandIn), "cube map stand-in"},
        {channelOf(ChannelSource::VolumeStandIn), "3-D noise stand-in"},
        {channelOf(ChannelSource::Texture, -1), "nothing (its texture was removed)"},
        {channelOf(ChannelSource::Effect, 5), "nothing (its effect was removed)"},
    };
    for (const Case& c : cases) EXPECT_EQ(describeChannel(*pass, c.channel), c.words);
}

// The shader's declaration decides what a channel can read: the user's source is never rewritten,
// so a source of another sampler type is refused with the reason and nothing changes.
TEST_F(ChannelEdits, AChannelOnlyTakesWhatItsDeclaredSamplerReads) {
    EXPECT_EQ(declaredChannelSampler(*pass, 0), "sampler2D") << "a declaration inside a comment does not count";
    EXPECT_EQ(declaredChannelSampler(*pass, 1), "samplerCube");
    EXPECT_EQ(declaredChannelSampler(*pass, 2), "sampler3D");
    EXPECT_EQ(declaredChannelSampler(*pass, 3), "sampler2D") << "undeclared: the 2-D input declared in front";
    program->fragmentSource = "uniform samplerCube tex1;";
    EXPECT_EQ(declaredChannelSampler(*pass, 1), "samplerCube") << "the unit's own name";
    program->fragmentSource = "uniform samplerCube iChannel1;\nuniform sampler3D iChannel2;";
    Effect unwired("unwired");
    EXPECT_EQ(declaredChannelSampler(unwired, 1), "") << "without a program every source fits";

    struct Case {
        std::size_t channel;
        ChannelSource source;
        int32_t index;
        const char* refusal;  // a part of the reason, or null when accepted
    } cases[] = {
        {1, ChannelSource::Effect, 1, nullptr},  // a cube-map pass on a cube channel
        {1, ChannelSource::CubeStandIn, 0, nullptr},
        {1, ChannelSource::None, 0, nullptr},  // nothing fits every declaration
        {1, ChannelSource::Texture, 0, "samplerCube"},
        {1, ChannelSource::Effect, 0, "samplerCube"},  // a 2-D pass
        {1, ChannelSource::VolumeStandIn, 0, "samplerCube"},
        {2, ChannelSource::CubeStandIn, 0, "sampler3D"},
        {0, ChannelSource::Effect, 0, nullptr},      // itself, its previous frame
        {0, ChannelSource::Effect, 1, "sampler2D"},  // a cube map on a 2-D channel
        {0, ChannelSource::CubeStandIn, 0, "sampler2D"},
        {0, ChannelSource::Keyboard, 0, nullptr},
        {0, ChannelSource::Texture, 1, "no texture 1"},
        {0, ChannelSource::Effect, -1, "no effect -1"},
        {4, ChannelSource::Keyboard, 0, "no iChannel4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "iChannel" << c.channel << " source " << static_cast<int>(c.source)
                                        << " index " << c.index);
        pass->channels = {channelOf(ChannelSource::Texture), channelOf(ChannelSource::CubeStandIn),
                          channelOf(ChannelSource::VolumeStandIn)};
        const auto before = pass->channels;
        const uint64_t revision = demo.revision;
        const auto refusal = setChannelSource(demo, *pass, c.channel, c.source, c.index);
        if (!c.refusal) {
            EXPECT_FALSE(refusal) << *refusal;
            ASSERT_GT(pass->channels.size(), c.channel);
            EXPECT_EQ(pass->channels[c.channel].source, c.source);
            EXPECT_GT(demo.revision, revision);
            continue;
        }
        ASSERT_TRUE(refusal);
        EXPECT_NE(refusal->find(c.refusal), std::string::npos) << *refusal;
        EXPECT_EQ(pass->channels, before);
        EXPECT_EQ(demo.revision, revision);
    }

    // A channel that stopped fitting (its pass no longer draws a cube map) says so.
    pass->channels[1] = channelOf(ChannelSource::Effect, 1);
    EXPECT_FALSE(channelMismatch(*pass, 1));
    faces->cubeTarget = false;
    const auto mismatch = channelMismatch(*pass, 1);
    ASSERT_TRUE(mismatch);
    EXPECT_NE(mismatch->find("effect faces"), std::string::npos) << *mismatch;
}

// The user's own file replaces a stand-in in one choice: the project's texture joins the
// effect's list and the channel reads it; one undo takes both back.
TEST_F(ChannelEdits, ChoosingAProjectTextureAddsItToTheListAndUndoesAsOneStep) {
    EditHistory history;
    InspectorWatch<Effect> watch;
    watch.before(demo, pass);
    EXPECT_FALSE(setChannelTexture(demo, *pass, 0, photo));
    watch.after(demo, history, "Edit effect", false);
    EXPECT_EQ(pass->textures, (std::vector<Texture*>{noise, photo}));
    EXPECT_EQ(pass->channels[0], channelOf(ChannelSource::Texture, 1));
    EXPECT_EQ(history.undoLabel(), "Change textures and channels of effect \"Shader Buf A\"");

    watch.before(demo, pass);
    EXPECT_FALSE(setChannelTexture(demo, *pass, 3, photo));
    watch.after(demo, history, "Edit effect", false);
    EXPECT_EQ(pass->textures.size(), 2u) << "a texture the list holds is not added again";
    ASSERT_EQ(pass->channels.size(), 4u);
    EXPECT_EQ(pass->channels[3], channelOf(ChannelSource::Texture, 1));

    const auto refused = setChannelTexture(demo, *pass, 1, addTexture("resources/other.png"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(pass->textures.size(), 2u) << "a refused texture does not stay in the list";

    ASSERT_TRUE(history.undo(demo));
    ASSERT_TRUE(history.undo(demo));
    EXPECT_EQ(pass->textures, (std::vector<Texture*>{noise}));
    EXPECT_EQ(pass->channels,
              (std::vector<EffectChannel>{channelOf(ChannelSource::Texture), channelOf(ChannelSource::CubeStandIn),
                                          channelOf(ChannelSource::VolumeStandIn)}));
    ASSERT_TRUE(history.redo(demo));
    EXPECT_EQ(pass->channels[0], channelOf(ChannelSource::Texture, 1));
}

// An effect of the project joins the input effects as the channel takes it: the effect itself
// and an effect that would close a cycle only as float targets, which read finished frames.
TEST_F(ChannelEdits, ChoosingAProjectEffectAddsItToTheInputsUnlessItCannotBeRead) {
    Effect* plain = addObject(demo, dataEffect("plain"));
    Effect* reader = addObject(demo, dataEffect("reader"));
    reader->inputEffects = {plain};
    plain->inputEffects = {};

    EXPECT_FALSE(setChannelEffect(demo, *pass, 3, plain));
    EXPECT_EQ(pass->inputEffects, (std::vector<Effect*>{pass, faces, plain}));
    EXPECT_EQ(pass->channels[3], channelOf(ChannelSource::Effect, 2));
    EXPECT_FALSE(setChannelEffect(demo, *pass, 0, plain));
    EXPECT_EQ(pass->inputEffects.size(), 3u) << "an input the list holds is not added again";

    const auto cube = setChannelEffect(demo, *pass, 0, addObject(demo, [] {
                                           auto made = dataEffect("sky");
                                           made->floatTarget = made->cubeTarget = true;
                                           return made;
                                       }()));
    ASSERT_TRUE(cube);
    EXPECT_NE(cube->find("samplerCube"), std::string::npos) << *cube;
    EXPECT_EQ(pass->inputEffects.size(), 3u) << "a refused effect does not stay in the list";

    // plain reads reader, which reads plain: a cycle, unless the one read is a float target.
    const auto cycle = setChannelEffect(demo, *plain, 0, reader);
    ASSERT_TRUE(cycle);
    EXPECT_NE(cycle->find("cycle"), std::string::npos) << *cycle;
    EXPECT_TRUE(plain->inputEffects.empty());
    reader->floatTarget = true;
    EXPECT_FALSE(setChannelEffect(demo, *plain, 0, reader));

    const auto self = setChannelEffect(demo, *plain, 1, plain);
    ASSERT_TRUE(self);
    EXPECT_NE(self->find("Float target"), std::string::npos) << *self;
    plain->floatTarget = true;
    EXPECT_FALSE(setChannelEffect(demo, *plain, 1, plain));
    EXPECT_EQ(describeChannel(*plain, plain->channels[1]), "effect plain (previous frame)");
}

// A file of the user's own, picked from the resources folder, joins the project and the channel
// in one step; a channel that cannot read an image imports nothing.
TEST_F(ChannelEdits, AnImportedImageIsReadByTheChannel) {
    test::ScratchDir scratch;
    test::WorkingDirectory inside(scratch.path());
    std::filesystem::create_directory("resources");
    std::ofstream("resources/own.png") << "image bytes";
    const std::size_t textures = demo.textures.size();

    const auto refused = importChannelTexture(demo, *pass, 1, "resources/own.png");
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("samplerCube"), std::string::npos) << *refused;
    EXPECT_EQ(demo.textures.size(), textures) << "nothing imported for a channel that cannot read it";

    importChannelTexture(demo, *pass, 0, "resources/own.png");  // says the bytes do not decode here
    ASSERT_EQ(demo.textures.size(), textures + 1);
    Texture* own = demo.textures.back().get();
    EXPECT_EQ(own->name, "resources/own.png");
    EXPECT_EQ(pass->textures, (std::vector<Texture*>{noise, own}));
    EXPECT_EQ(pass->channels[0], channelOf(ChannelSource::Texture, 1));

    importChannelTexture(demo, *pass, 3, "resources/own.png");
    EXPECT_EQ(demo.textures.size(), textures + 1) << "a texture of that name is taken as it is";
    EXPECT_EQ(pass->channels[3], channelOf(ChannelSource::Texture, 1));
}

// A channel whose entry left the list reads nothing; taking the removal back puts the channel
// back on its entry, not only the entry in the list.
TEST_F(ChannelEdits, UndoingARemovalPutsTheChannelBackOnItsEntry) {
    EditHistory history;
    InspectorWatch<Effect> watch;
    pass->textures = {photo, noise};
    pass->channels[0].index = 1;
    watch.before(demo, pass);
    removeEffectTexture(demo, *pass, noise);
    watch.after(demo, history, "Edit effect", false);
    EXPECT_LT(pass->channels[0].index, 0);
    ASSERT_TRUE(history.undo(demo));
    EXPECT_EQ(pass->textures, (std::vector<Texture*>{photo, noise}));
    EXPECT_EQ(pass->channels[0].index, 1);
}

TEST_F(ChannelEdits, SamplingAndPassSettingsMarkTheProjectChangedAndUndo) {
    EditHistory history;
    InspectorWatch<Effect> watch;
    watch.before(demo, pass);
    uint64_t revision = demo.revision;
    auto changed = [&] {
        const bool moved = demo.revision > revision;
        revision = demo.revision;
        return moved;
    };
    setChannelFilter(demo, *pass, 3, ChannelFilter::Mipmap);
    EXPECT_TRUE(changed());
    ASSERT_EQ(pass->channels.size(), 4u) << "the channels up to the edited one are made";
    EXPECT_EQ(pass->channels[3].source, ChannelSource::None);
    setChannelWrap(demo, *pass, 0, ChannelWrap::Repeat);
    EXPECT_TRUE(changed());
    setChannelVflip(demo, *pass, 0, true);
    EXPECT_TRUE(changed());
    EXPECT_EQ(pass->channels[3].filter, ChannelFilter::Mipmap);
    EXPECT_EQ(pass->channels[0].wrap, ChannelWrap::Repeat);
    EXPECT_TRUE(pass->channels[0].vflip);
    setEffectOpaque(demo, *pass, true);
    EXPECT_TRUE(changed());
    EXPECT_FALSE(setEffectFloatTarget(demo, *pass, false));
    EXPECT_TRUE(changed());
    EXPECT_FALSE(pass->floatTarget);
    watch.after(demo, history, "Edit effect", false);
    EXPECT_EQ(history.undoLabel(), "Change channels, float target and opaque of effect \"Shader Buf A\"");

    // A cube-map pass has nowhere else to draw.
    const auto refusal = setEffectFloatTarget(demo, *faces, false);
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find("cube map"), std::string::npos) << *refusal;
    EXPECT_TRUE(faces->floatTarget);
    EXPECT_FALSE(changed());

    ASSERT_TRUE(history.undo(demo));
    EXPECT_TRUE(pass->floatTarget);
    EXPECT_FALSE(pass->opaque);
    EXPECT_EQ(pass->channels.size(), 3u);
    EXPECT_FALSE(pass->channels[0].vflip);
}

TEST_F(ChannelEdits, UseChannelsReadsWhatTheUnitsReadInTheirOrder) {
    Effect* plain = addObject(demo, dataEffect("plain"));
    FontTexture* text = addObject(demo, std::make_unique<FontTexture>("caption", 8, 8, nullptr, DataOnly));
    plain->textures = {photo};
    plain->fontTextures = {text};
    plain->inputEffects = {faces, pass};
    plain->feedback = true;
    const auto refusal = useChannels(demo, *plain);
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find("own last picture"), std::string::npos) << *refusal;
    EXPECT_TRUE(plain->channels.empty());

    plain->feedback = false;
    EXPECT_FALSE(useChannels(demo, *plain));
    std::vector<EffectChannel> expected = {channelOf(ChannelSource::Texture, 0),
                                           channelOf(ChannelSource::FontTexture, 0),
                                           channelOf(ChannelSource::Effect, 0), channelOf(ChannelSource::Effect, 1)};
    for (EffectChannel& channel : expected) channel.filter = ChannelFilter::Nearest;
    EXPECT_EQ(plain->channels, expected);

    Effect* bare = addObject(demo, dataEffect("bare"));
    EXPECT_FALSE(useChannels(demo, *bare));
    EXPECT_EQ(bare->channels, std::vector<EffectChannel>(EffectChannelCount)) << "four channels reading nothing";
}

}  // namespace
}  // namespace velloran
