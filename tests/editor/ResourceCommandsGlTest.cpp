// The resource managers' commands on a copy of the showcase: every kind of object deleted while
// others refer to it leaves no reference behind and the project still saves and loads in both
// forms; imports say what went wrong with a file.

#include <gtest/gtest.h>

#include <SDL_surface.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "audio/AudioSample.h"
#include "editor/EditorState.h"
#include "editor/EffectCommands.h"
#include "editor/ResourceCommands.h"
#include "persistence/Data.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "project/ProjectFiles.h"
#include "render/Effect.h"
#include "render/Font.h"
#include "render/FontTexture.h"
#include "render/Model.h"
#include "render/Scene.h"
#include "render/Texture.h"
#include "tests/support/TestSupport.h"
#include "timeline/Event.h"

namespace velloran {
namespace {

namespace fs = std::filesystem;

// Commands are run directly, with no window, on a project loaded afresh from a scratch copy of the
// showcase for each fixture test, so changes do not pass from one test to the next. Inside a test
// they do: the delete and import tables run in order on one project, and later cases build on what
// earlier ones left. The object count taken before and after each command is the shared measure,
// and the delete cases also go through a save and load each time. The preview height test stands
// apart and needs no project.
class ShowcaseCopy : public ::testing::Test {
protected:
    void SetUp() override {
        // This has to come before the load, because "content.dat.json" and the "resources/..."
        // paths in the tests are relative. The result is kept in a member so that it lasts for the
        // whole test.
        inside = test::insideShowcaseCopy(scratch);
        shell().resolution = Resolution{640, 360, 640, 360};
        demo = loadJsonProject("content.dat.json");
    }
    // The project goes first, while the scratch folder and the working directory are still in
    // place.
    void TearDown() override { demo.reset(); }

    // Compares addresses, not names, so it finds exactly this object; -1 means it is not in the
    // list.
    template <class T>
    static int indexOf(const std::vector<std::unique_ptr<T>>& list, const T* object) {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].get() == object) return static_cast<int>(i);
        return -1;
    }
    Effect& effect(const char* name) { return test::named(demo->effects, name); }
    Event& event(const char* name) { return test::named(demo->events, name); }

    // Saved and loaded again, as JSON and as binary: both loads must see the same project.
    void expectRoundTrips() {
        saveJsonProject(*demo, "saved.json", false);
        saveBinaryProject(*demo, "saved.dat");
        // Both projects are loaded before the first check and live until the loop ends.
        for (const auto& loaded : {loadJsonProject("saved.json"), loadBinaryProject("saved.dat")}) {
            // Counts are compared rather than contents: an object dropped on the way out or in
            // shows up here.
            EXPECT_EQ(loaded->totalObjects(), demo->totalObjects());
            EXPECT_EQ(loaded->effects.size(), demo->effects.size());
            // Each problem the loader noted fails the test with its own text, even when the counts
            // agree.
            for (const std::string& problem : loaded->problems) ADD_FAILURE() << problem;
        }
    }

    // Members are destroyed in reverse order, so the working directory object goes before the
    // scratch folder it was made from.
    test::ScratchDir scratch;
    std::unique_ptr<test::WorkingDirectory> inside;
    std::unique_ptr<Demo> demo;
};

TEST_F(ShowcaseCopy, DeletingAnObjectThatOthersReferToClearsEveryReference) {
    // The showcase has no data objects of its own; this blob becomes index 0 for the "data blob"
    // case, which expects an empty list afterwards.
    test::writeFile("resources/blob.bin", "bytes");
    ASSERT_TRUE(importData(*demo, "resources/blob.bin").message.empty());
    ASSERT_TRUE(importTexture(*demo, "resources/Box.gltf").added);  // not an image: texture 0
    Texture* texture = demo->textures.back().get();
    // The same texture is listed twice so that a deletion which clears just the first entry leaves
    // the list non-empty and fails.
    effect("backdrop").textures = {texture, texture};
    Scene* linkedTo = addUntitledScene(*demo, 1.0f);
    renameScene(*demo, *linkedTo, "target");  // JSON links scenes by name
    Scene* linking = addUntitledScene(*demo, 1.0f);
    linkScene(*demo, *linking, linkedTo);

    // The lambdas capture by reference and run later, in the loop, so an index or a name is looked
    // up in the project as the earlier cases left it.
    struct Case {
        const char* what;
        std::function<void()> remove;
        std::function<bool()> referenceGone;
    } cases[] = {
        {"texture used twice by an effect",
         [&] {
             int i = indexOf(demo->textures, texture);
             deleteSelectedResource(*demo, ObjectKind::Texture, i);
         },
         [&] { return effect("backdrop").textures.empty(); }},
        {"font of a font texture",
         [&] {
             int i = 0;
             deleteSelectedResource(*demo, ObjectKind::Font, i);
         },
         [&] { return demo->fontTextures[0]->font == nullptr; }},
        {"font texture of an effect",
         [&] {
             int i = 0;
             deleteSelectedResource(*demo, ObjectKind::FontTexture, i);
         },
         [&] { return effect("title").fontTextures.empty(); }},
        {"sample of events",
         [&] {
             int i = 0;
             deleteSelectedResource(*demo, ObjectKind::AudioSample, i);
         },
         [&] { return event("burst_hit").audioSample == nullptr && event("hit_text").audioSample == nullptr; }},
        {"model of a scene's root node",
         [&] {
             int i = 0;
             deleteSelectedResource(*demo, ObjectKind::Model, i);
         },
         [&] { return demo->scenes[0]->root_node->model == nullptr; }},
        {"scene another scene is linked to",
         [&] {
             // The scene's index is looked up by address. The command takes the index by reference
             // and sets it to -1, since nothing is selected after the deletion.
             int i = indexOf(demo->scenes, linkedTo);
             deleteSelectedScene(*demo, i);
             EXPECT_EQ(i, -1);
         },
         [&] { return linking->camera_scene == nullptr; }},
        {"data blob",
         [&] {
             int i = 0;
             deleteSelectedResource(*demo, ObjectKind::Data, i);
         },
         [&] { return demo->datas.empty(); }},
        {"effect drawn by events",
         [&] {
             // This case must stay behind the font texture case, which still looks up the "title"
             // effect by name.
             Effect* selected = &effect("title");
             deleteSelectedEffect(*demo, selected);
         },
         [&] { return event("intro_text").effect == nullptr && event("outro_text").effect == nullptr; }},
    };
    for (const Case& c : cases) {
        // Names the case in failures raised inside expectRoundTrips, which does not know which
        // case it is serving.
        SCOPED_TRACE(c.what);
        const uint64_t before = demo->totalObjects();
        c.remove();
        // Exactly one object may go: the users of the deleted object stay, and lose just their
        // reference.
        EXPECT_EQ(demo->totalObjects(), before - 1);
        EXPECT_TRUE(c.referenceGone());
        // Saving after every case ties a broken project to the deletion that caused it.
        expectRoundTrips();
    }
}

// A scene that an effect draws is not deleted, and the selection stays at 0 instead of turning to
// -1.
TEST_F(ShowcaseCopy, TheSceneManagerKeepsAScenePutToUse) {
    int index = 0;
    // Without this precondition the test would say nothing about scenes in use.
    ASSERT_TRUE(sceneUsedByEffect(*demo, demo->scenes[0].get()));
    deleteSelectedScene(*demo, index);
    EXPECT_EQ(demo->scenes.size(), 1u);
    EXPECT_EQ(index, 0);
}

// Whether an object was added and whether there is a message are separate answers. A missing data
// file or image is still added, with a message, while a missing font or model is not added at all.
TEST_F(ShowcaseCopy, ImportsSayWhatWentWrongWithAFile) {
    struct Case {
        const char* what;
        std::function<ImportOutcome()> import;
        bool added;
        const char* messagePart;  // empty: no message
    } cases[] = {
        {"missing data file", [&] { return importData(*demo, "resources/none.bin"); }, true, "Cannot read"},
        {"missing image", [&] { return importTexture(*demo, "resources/none.png"); }, true, "Cannot read"},
        {"text as image", [&] { return importTexture(*demo, "resources/box.frag"); }, true, "not an image"},
        {"missing font", [&] { return importFont(*demo, "resources/none.ttf", 12); }, false, "Cannot read"},
        {"font at size 0", [&] { return importFont(*demo, "resources/DejaVuSans-Bold.ttf", 0); }, false, "size"},
        {"font", [&] { return importFont(*demo, "resources/DejaVuSans-Bold.ttf", 12); }, true, ""},
        {"text as font", [&] { return importFont(*demo, "resources/box.frag", 12); }, true, "not a font"},
        {"missing model", [&] { return importModel(*demo, "resources/none.glb"); }, false, "Cannot read"},
        {"model already in the project", [&] { return importModel(*demo, "resources/Box.gltf"); }, false,
         "already in the project"},
        {"font already in the project", [&] { return importFont(*demo, "resources/DejaVuSans-Bold.ttf", 12); }, false,
         "already in the project"},
        {"image already in the project", [&] { return importTexture(*demo, "resources/box.frag"); }, false,
         "already in the project"},
        {"model",
         [&] {
             fs::copy_file(test::testDataPath("models/Triangle.gltf"), "resources/Triangle.gltf");
             return importModel(*demo, "resources/Triangle.gltf");
         },
         true, ""},
        {"text as model",
         [&] {
             test::writeFile("resources/bad.glb", "not a model");
             return importModel(*demo, "resources/bad.glb");
         },
         true, "not a glTF model"},
    };
    // Order matters: "text as image" adds box.frag, which is why the later import of the same file
    // as an image is refused, and the "font" case does the same for the repeated font.
    for (const Case& c : cases) {
        const uint64_t before = demo->totalObjects();
        const ImportOutcome outcome = c.import();
        EXPECT_EQ(outcome.added, c.added) << c.what;
        EXPECT_EQ(demo->totalObjects(), before + (c.added ? 1 : 0)) << c.what;
        // Searching for an empty string would match any message, so cases without one compare the
        // whole message instead.
        if (*c.messagePart)
            EXPECT_NE(outcome.message.find(c.messagePart), std::string::npos) << c.what << ": " << outcome.message;
        else EXPECT_EQ(outcome.message, "") << c.what;
    }
    // The repeated font was refused, so the last font is still the one made from box.frag; the
    // name joins the path and the point size.
    EXPECT_EQ(demo->fonts.back()->name, "resources/box.frag (12 pt)");
    EXPECT_EQ(demo->fonts[1]->name, "resources/DejaVuSans-Bold.ttf (12 pt)");
}

TEST_F(ShowcaseCopy, FontTexturesKeepTheirTextThroughResizeAndFontChange) {
    Font* font = demo->fonts[0].get();
    // The command returns the reason for a refusal, and an empty string when the texture was made.
    EXPECT_NE(createFontTexture(*demo, "", 320, 240, font), "") << "no name";
    EXPECT_NE(createFontTexture(*demo, "x", 0, 240, font), "") << "no width";
    ASSERT_EQ(createFontTexture(*demo, "caption", 320, 240, font), "");
    FontTexture& caption = *demo->fontTextures.back();
    EXPECT_EQ(caption.charsPerBeat, -1);
    EXPECT_FALSE(caption.centered);

    caption.setText("Hello");
    // The resize replaces the size of the surface as well as the stored width, and the text must
    // survive it.
    resizeFontTexture(*demo, caption, 200, 100);
    EXPECT_EQ(caption.width, 200);
    EXPECT_EQ(caption.surface->w, 200);
    EXPECT_EQ(caption.currentText, "Hello");

    // Switching animation off stores -1, and switching it on starts at 1: the earlier 7 is not
    // remembered.
    caption.charsPerBeat = 7;
    setFontTextureAnimated(*demo, caption, false);
    EXPECT_EQ(caption.charsPerBeat, -1);
    setFontTextureAnimated(*demo, caption, true);
    EXPECT_EQ(caption.charsPerBeat, 1);

    const std::string metrics = fontTextureMetrics(caption);
    EXPECT_EQ(metrics, font->metricsGlsl("Hello", 200, 100));
    // "Hello" has five characters, hence five coordinates.
    EXPECT_NE(metrics.find("coord_count = 5"), std::string::npos) << metrics;
    setFontTextureFont(*demo, caption, nullptr);
    EXPECT_EQ(fontTextureMetrics(caption), "") << "no font, no metrics";
    EXPECT_EQ(caption.currentText, "Hello");
}

// The height is 256 * height / width with the fraction cut off: 3 x 2 gives 512 / 3 = 170.67, so
// 170. A width of 0 gives 0 instead of a division by zero, and tall images are not capped, as 256
// x 1000 shows.
TEST(PreviewHeight, KeepsTheAspectAt256Wide) {
    struct Case {
        int width, height, expected;
    } cases[] = {{512, 256, 128}, {0, 10, 0}, {3, 2, 170}, {256, 1000, 1000}};
    for (const Case& c : cases) EXPECT_EQ(previewHeight(c.width, c.height), c.expected) << c.width << " x " << c.height;
}

}  // namespace
}  // namespace velloran
