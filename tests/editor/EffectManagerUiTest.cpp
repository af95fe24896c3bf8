// The Effect Manager driven through UI frames on the showcase: choosing an effect's shader,
// wiring textures and input effects, creating an event, deleting.

#include <GL/glew.h>
#include <SDL_image.h>

#include <algorithm>
#include <vector>

#include "editor/EffectCommands.h"
#include "editor/EffectManager.h"
#include "editor/HistoryCommands.h"
#include "project/ProjectEdits.h"
#include "project/ProjectFiles.h"
#include "render/Effect.h"
#include "render/ShaderProgram.h"
#include "render/Surface.h"
#include "render/Texture.h"
#include "session/Status.h"
#include "tests/editor/ManagerUiFixture.h"
#include "timeline/Event.h"

namespace velloran {
namespace {

constexpr const char* Title = "Effect Manager";

class EffectWindow : public test::ManagerUiFixture {
protected:
    void SetUp() override { open(Title, [](EditorState& s, Demo& d) { drawEffectManager(s, d); }); }

    Effect& effect(const char* name) { return test::named(demo->effects, name); }

    // Clicks the text and lets the window settle into what the click changed.
    void press(const char* text) {
        ui.clickText(text, Title);
        ui.frames(2);
    }

    void select(const char* name) {
        press(name);
        ASSERT_EQ(state.selections.selectedEffect, &effect(name));
    }

    // Opens the combo showing `preview` and picks `item` from its list.
    void choose(const char* preview, const char* item) {
        press(preview);
        ui.clickText(item, "##Combo_00");
        ui.frames(2);
    }

    // The project drawn at `beat` into the render area, as RGBA bytes.
    std::vector<uint8_t> picture(float beat) {
        glViewport(0, 0, 640, 360);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        demo->renderAtBeat(beat);
        std::vector<uint8_t> pixels(640 * 360 * 4);
        glReadPixels(0, 0, 640, 360, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    Texture* addTexture(const char* name, bool decodable) {
        std::string bytes = "not an image";
        if (decodable) {
            SurfacePtr image = makeRgbaSurface(4, 4);
            SDL_FillRect(image.get(), nullptr, SDL_MapRGBA(image->format, 0, 255, 0, 255));
            EXPECT_EQ(IMG_SavePNG(image.get(), name), 0);
            bytes = test::readFile(name);
        }
        return addObject(*demo, std::make_unique<Texture>(name, bytes.data(), bytes.size()));
    }
};

TEST_F(EffectWindow, ChoosingAnotherShaderChangesThePicture) {
    const std::vector<uint8_t> before = picture(30.0f);
    select("backdrop");
    EXPECT_TRUE(ui.findText("resources/showcase.frag", Title)) << "the combo shows the effect's program";
    choose("resources/showcase.frag", "resources/burst.frag");
    Effect& backdrop = effect("backdrop");
    ASSERT_NE(backdrop.program, nullptr);
    EXPECT_EQ(backdrop.program->fragmentFilename, "resources/burst.frag");
    EXPECT_NE(backdrop.quadVertexArray, 0u) << "the quad is built for the new program";
    EXPECT_NE(picture(30.0f), before) << "beat 30 shows the backdrop around the cube";

    ui.clickText("Edit", Title);
    EXPECT_TRUE(state.windows.showShaderEditor);
    EXPECT_EQ(demo->shaders[state.selections.requestedProgramIndex].get(), backdrop.program);
}

TEST_F(EffectWindow, TexturesAreAddedReorderedAndRemovedEvenWhenUndecodable) {
    Texture* green = addTexture("resources/green.png", true);
    Texture* broken = addTexture("resources/broken.png", false);
    ASSERT_NE(green->glTexture, 0u);
    ASSERT_EQ(broken->glTexture, 0u);
    select("backdrop");
    choose("Add Texture...", "resources/green.png");
    press("Add");
    choose("Add Texture...", "resources/broken.png");
    press("Add");
    Effect& backdrop = effect("backdrop");
    ASSERT_EQ(backdrop.textures, (std::vector<Texture*>{green, broken}));
    EXPECT_TRUE(ui.findText("2 Textures", Title));

    press("Down");
    EXPECT_EQ(backdrop.textures, (std::vector<Texture*>{broken, green}));
    // The row of the texture that did not decode: "ID 0", its picture, then its "Delete".
    const auto row = ui.findText("ID 0", Title);
    ASSERT_TRUE(row);
    ui.click(ImVec2(row->Max.x + 8 + 96 + 8 + 20, row->GetCenter().y));
    EXPECT_EQ(backdrop.textures, (std::vector<Texture*>{green}));
    EXPECT_GT(demo->revision, 0u);
}

TEST_F(EffectWindow, AFontTexturesDeleteWorksWhileTheEffectHasATexture) {
    Texture* green = addTexture("resources/green.png", true);
    select("title");
    choose("Add Texture...", "resources/green.png");
    press("Add");
    Effect& title = effect("title");
    ASSERT_EQ(title.textures, (std::vector<Texture*>{green}));
    ASSERT_EQ(title.fontTextures.size(), 1u);

    // The font texture's row: its picture, "Delete", then its name.
    const auto name = ui.findText("title_text", Title);
    ASSERT_TRUE(name);
    ui.click(ImVec2(name->Min.x - 8 - 20, name->GetCenter().y));
    ui.frames(2);
    EXPECT_TRUE(title.fontTextures.empty()) << "the font texture's Delete did nothing";
    EXPECT_EQ(title.textures, (std::vector<Texture*>{green})) << "the texture list was touched";
}

TEST_F(EffectWindow, InputEffectsRefuseACycle) {
    select("backdrop");
    choose("Add Effect...", "title");
    press("Add");
    Effect& backdrop = effect("backdrop");
    ASSERT_EQ(backdrop.inputEffects, (std::vector<Effect*>{&effect("title")}));

    select("title");
    choose("Add Effect...", "backdrop");
    press("Add");
    EXPECT_TRUE(effect("title").inputEffects.empty());
    EXPECT_NE(currentStatus().find("cycle"), std::string::npos) << currentStatus();

    // Clicking an input effect's name selects it.
    select("backdrop");
    const auto count = ui.findText("1 Effect", Title);
    ASSERT_TRUE(count);
    // The row below the count: "Delete", then the input effect's name spanning the rest.
    ui.click(ImVec2(count->Min.x + 120, count->Max.y + ImGui::GetTextLineHeightWithSpacing()));
    ui.frames(2);
    EXPECT_EQ(state.selections.selectedEffect, &effect("title"));
}

TEST_F(EffectWindow, CreateEffectEventAddsAnEventForTheEffect) {
    select("burst");
    const std::size_t events = demo->events.size();
    press("Create Effect Event...");
    const ImVec2 label = ui.textCentre("Name", "Create Effect Event");
    ui.replaceText(ImVec2(label.x - 80, label.y), "burst again");
    ui.clickText("OK");
    ASSERT_EQ(demo->events.size(), events + 1);
    const Event& added = *demo->events.back();
    EXPECT_EQ(added.name, "burst again");
    EXPECT_EQ(added.effect, &effect("burst"));
    EXPECT_EQ(added.startBeat, 0.0f);
    EXPECT_EQ(added.endBeat, 64.0f);
    EXPECT_TRUE(state.managers.newEventName.empty());
}

// Two effects of one name would trade their events and inputs on the next load: the name
// another effect has is refused, the effect keeps its own, and the status says why.
TEST_F(EffectWindow, RenamingToTheNameOfAnotherEffectIsRefusedAndSaysWhy) {
    select("cube");
    const std::string before = jsonProjectText(*demo, false);
    ui.replaceText(fieldOf("Name"), "backdrop");
    ui.frames(2);
    EXPECT_EQ(effect("backdrop").name, "backdrop");
    EXPECT_EQ(state.selections.selectedEffect->name, "cube");
    EXPECT_TRUE(jsonProjectText(*demo, false) == before) << "the refused rename changed the project";
    const std::string status = currentStatus();
    EXPECT_NE(status.find("\"backdrop\""), std::string::npos) << status;
    EXPECT_NE(status.find("\"cube\""), std::string::npos) << status;
}

TEST_F(EffectWindow, FilterNewAndDelete) {
    ui.replaceText(fieldOf("Show All", 100), "ti");
    EXPECT_TRUE(ui.findText("title", Title));
    EXPECT_FALSE(ui.findText("backdrop", Title));
    press("Show All");
    EXPECT_TRUE(ui.findText("backdrop", Title));

    press("New");
    ASSERT_EQ(demo->effects.size(), 5u);
    EXPECT_TRUE(ui.findText("5 Effects", Title));
    EXPECT_EQ(state.selections.selectedEffect, nullptr) << "a new effect is not selected";
    select("untitled effect");
    EXPECT_TRUE(ui.findText("<no shader selected>", Title));

    Event* titleEvent = nullptr;
    for (auto& e : demo->events)
        if (e->effect == &effect("title")) titleEvent = e.get();
    ASSERT_NE(titleEvent, nullptr);
    effect("backdrop").inputEffects.push_back(&effect("title"));
    select("title");
    press("Delete");
    EXPECT_EQ(demo->effects.size(), 4u);
    EXPECT_EQ(state.selections.selectedEffect, nullptr);
    EXPECT_EQ(titleEvent->effect, nullptr) << "the event forgets the deleted effect";
    EXPECT_TRUE(effect("backdrop").inputEffects.empty());
}

}  // namespace
}  // namespace velloran

namespace velloran {
namespace {

TEST_F(EffectWindow, UndoingTheDeletionOfAnEffectBringsThePictureBack) {
    attachHistory(state, *demo);
    const std::vector<uint8_t> before = picture(30.0f);
    Effect* const backdrop = &effect("backdrop");
    select("backdrop");
    press("Delete");
    ASSERT_EQ(demo->effects.size(), 3u);
    EXPECT_NE(picture(30.0f), before);
    EXPECT_EQ(state.history.undoLabel(), "Delete effect \"backdrop\"");

    undoCommand(state, *demo);
    ui.frames(2);
    EXPECT_EQ(&effect("backdrop"), backdrop) << "the same effect, not a copy";
    EXPECT_EQ(picture(30.0f), before);
    redoCommand(state, *demo);
    EXPECT_EQ(demo->effects.size(), 3u);
    setProjectEditRecorder(nullptr);
}

TEST_F(EffectWindow, InspectorEditsAreUndoneOneGestureAtATime) {
    attachHistory(state, *demo);
    Texture* green = addTexture("resources/green.png", true);
    select("backdrop");
    const std::string original = jsonProjectText(*demo, false);
    press("Input from self (feedback loop)");
    ASSERT_TRUE(effect("backdrop").feedback);
    const std::string withFeedback = jsonProjectText(*demo, false);
    choose("Add Texture...", "resources/green.png");
    press("Add");
    ASSERT_EQ(effect("backdrop").textures, (std::vector<Texture*>{green}));
    choose("resources/showcase.frag", "resources/burst.frag");
    const std::string rewired = jsonProjectText(*demo, false);

    undoCommand(state, *demo);
    ui.frames(2);
    EXPECT_EQ(effect("backdrop").program->fragmentFilename, "resources/showcase.frag");
    EXPECT_NE(effect("backdrop").quadVertexArray, 0u) << "the quad is built again for the old program";
    undoCommand(state, *demo);
    ui.frames(2);
    EXPECT_EQ(test::difference(jsonProjectText(*demo, false), withFeedback), "");
    undoCommand(state, *demo);
    ui.frames(2);
    EXPECT_EQ(test::difference(jsonProjectText(*demo, false), original), "");
    redoCommand(state, *demo);
    redoCommand(state, *demo);
    redoCommand(state, *demo);
    ui.frames(2);
    EXPECT_EQ(test::difference(jsonProjectText(*demo, false), rewired), "");
    setProjectEditRecorder(nullptr);
}

}  // namespace
}  // namespace velloran
