// The Effect Manager driven through UI frames on the showcase: choosing an effect's shader,
// wiring textures and input effects, creating an event, deleting, and the channels and pass
// settings of an effect.

#include <GL/glew.h>
#include <SDL_image.h>
#include <SDL_scancode.h>

#include <algorithm>
#include <vector>

#include "editor/EffectCommands.h"
#include "editor/EffectManager.h"
#include "editor/HistoryCommands.h"
#include "editor/ShaderToyImportCommand.h"
#include "platform/Messages.h"
#include "project/ProjectEdits.h"
#include "project/ProjectFiles.h"
#include "render/Effect.h"
#include "render/EffectChannels.h"
#include "render/ShaderProgram.h"
#include "render/Surface.h"
#include "render/Texture.h"
#include "session/Status.h"
#include "tests/editor/ManagerUiFixture.h"
#include "timeline/Event.h"

namespace velloran {
namespace {

// Drives the Effect Manager's window by clicks and typed text, then checks the demo, the editor
// state, the status text and sometimes the rendered pixels. The fixture draws the window over a
// demo and wraps the recurring moves: click a text, select an effect, pick from a combo, read back
// a picture. Tests find widgets by visible text, or by pixel offsets from a text when several rows
// carry the same label. Tests about undo first attach the history, which installs a global edit
// recorder that has to be detached again at the end. Snapshots of the project's JSON text before
// and after show whether an edit, a refusal or an undo changed anything that is saved.
constexpr const char* Title = "Effect Manager";

class EffectWindow : public test::ManagerUiFixture {
protected:
    void SetUp() override {
        open(Title, [](EditorState& s, Demo& d) { drawEffectManager(s, d); });
    }
    // A test that attached the history leaves no recorder behind, even when it stopped early.
    void TearDown() override {
        setProjectEditRecorder(nullptr);
        ManagerUiFixture::TearDown();
    }

    // Looks the effect up by name on each call, so after a rename or a deletion the test has to
    // ask for a name that still exists.
    Effect& effect(const char* name) { return test::named(demo->effects, name); }

    // Clicks the text and lets the window settle into what the click changed.
    void press(const char* text) {
        ui.clickText(text, Title);
        ui.frames(2);
    }

    void select(const char* name) {
        press(name);
        ASSERT_EQ(state.effectManager.selected, &effect(name));
    }

    // Opens the combo showing `preview` and picks `item` from its list.
    void choose(const char* preview, const char* item) {
        press(preview);
        // Dear ImGui draws an open combo's list in a popup window of its own, named ##Combo_00 at
        // the first popup level. Searching there keeps the click off the same text in the manager,
        // where an effect's name can also stand in the effect list.
        ui.clickText(item, "##Combo_00");
        ui.frames(2);
    }

    // The project drawn at `beat` into the render area, as RGBA bytes.
    std::vector<uint8_t> picture(float beat) {
        // Viewport and clear colour are set anew for each picture, so two pictures compare equal
        // only when the drawing is the same. Pixels no effect covers come out as opaque black
        // rather than as leftovers of the UI frames drawn in between.
        glViewport(0, 0, 640, 360);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        demo->renderAtBeat(beat);
        // A row takes 640 * 4 = 2560 bytes, a multiple of OpenGL's default pack alignment of 4, so
        // no padding is written and 640 * 360 * 4 = 921600 bytes hold the whole picture.
        std::vector<uint8_t> pixels(640 * 360 * 4);
        glReadPixels(0, 0, 640, 360, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // Adds a texture to the demo without going through the window. A decodable one is a solid
    // green 4 by 4 PNG, saved under the given name and read back, so the file exists on disk too.
    // The other kind gets plain text as its bytes and writes no file, which leaves it without a GL
    // texture.
    Texture* addTexture(const char* name, bool decodable) {
        std::string bytes = "not an image";
        if (decodable) {
            SurfacePtr image = makeRgbaSurface(4, 4);
            SDL_FillRect(image.get(), nullptr, SDL_MapRGBA(image->format, 0, 255, 0, 255));
            // EXPECT rather than ASSERT, because a fatal assertion can only return from a void
            // function and this one returns the texture.
            EXPECT_EQ(IMG_SavePNG(image.get(), name), 0);
            bytes = test::readFile(name);
        }
        return addObject(*demo, std::make_unique<Texture>(name, bytes.data(), bytes.size()));
    }
};

// A long effect list draws only the rows in view; an effect another window asks for is
// selected even when its row is out of view, and a click on a row in view selects it.
TEST_F(EffectWindow, ALongListDrawsOnlyTheRowsInViewAndARequestReachesAnyRow) {
    for (int i = 0; i < 1000; ++i) addObject(*demo, std::make_unique<Effect>("many " + std::to_string(i)));
    ui.frames(2);
    EXPECT_TRUE(ui.findText("many 0", Title));
    EXPECT_FALSE(ui.findText("many 999", Title)) << "rows out of view were drawn";
    selectObject(state, *demo, ObjectKind::Effect, &effect("many 999"));
    ui.frames(2);
    EXPECT_EQ(state.effectManager.selected, &effect("many 999"));
    select("many 3");
}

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
    EXPECT_EQ(demo->shaders[state.shaderEditor.requestedProgramIndex].get(), backdrop.program);
}

TEST_F(EffectWindow, TexturesAreAddedReorderedAndRemovedEvenWhenUndecodable) {
    Texture* green = addTexture("resources/green.png", true);
    Texture* broken = addTexture("resources/broken.png", false);
    // Both halves of the setup are checked first: if the broken texture had decoded, its row would
    // not read "ID 0" and the click below would have nothing to aim at.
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
    // Several buttons read "Delete", so this one is hit by position: 8 pixels of spacing, the 96
    // pixel picture, 8 more of spacing, then 20 into the button, 132 pixels right of the "ID 0"
    // text. A change to the picture size or the item spacing moves the target.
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
    // The effect must hold an entry in both lists at once, or the test could not tell which list
    // the Delete acts on.
    ASSERT_EQ(title.fontTextures.size(), 1u);

    // The font texture's row: its picture, "Delete", then its name.
    const auto name = ui.findText("title_text", Title);
    ASSERT_TRUE(name);
    // The button stands left of the name here: 8 pixels of spacing and 20 into the button put the
    // click 28 pixels before the text.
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
    EXPECT_EQ(state.effectManager.selected, &effect("title"));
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
    EXPECT_TRUE(state.effectManager.newEventName.empty());
    EXPECT_EQ(state.eventManager.selectedEvent, &added) << "the new event is selected";
    EXPECT_EQ(state.timelineSelection, (EventSelection{demo->events.back().get()}));
}

// Two effects of one name would trade their events and inputs on the next load: the name
// another effect has is refused, the effect keeps its own, and the status says why.
TEST_F(EffectWindow, RenamingToTheNameOfAnotherEffectIsRefusedAndSaysWhy) {
    select("cube");
    const std::string before = jsonProjectText(*demo, false);
    ui.replaceText(fieldOf("Name"), "backdrop");
    ui.pressKey(SDL_SCANCODE_RETURN);
    ui.frames(2);
    EXPECT_EQ(effect("backdrop").name, "backdrop");
    EXPECT_EQ(state.effectManager.selected->name, "cube");
    EXPECT_TRUE(jsonProjectText(*demo, false) == before) << "the refused rename changed the project";
    const std::string status = currentStatus();
    EXPECT_NE(status.find("\"backdrop\""), std::string::npos) << status;
    EXPECT_NE(status.find("\"cube\""), std::string::npos) << status;
}

// Typed key by key, a name is taken only once complete: on the way to a taken name nothing is
// renamed ("backdro" never), and the refusal is one warning, however many frames it stays typed.
TEST_F(EffectWindow, ANameTypedKeyByKeyIsTakenOnlyWhenCompleteAndARefusalWarnsOnce) {
    select("burst");
    const std::string before = jsonProjectText(*demo, false);
    messageLog().clear();
    ui.click(fieldOf("Name"));
    ui.setModifiers(true, false);
    ui.pressKey(SDL_SCANCODE_A);
    ui.setModifiers(false, false);
    for (char c : std::string("backdrop")) {
        ui.typeText(std::string(1, c));
        ui.frame();
        EXPECT_EQ(state.effectManager.selected->name, "burst") << "renamed while typing";
    }
    ui.frames(5);
    EXPECT_TRUE(messageLog().snapshot().empty()) << "warned before the name was complete";
    ui.pressKey(SDL_SCANCODE_RETURN);
    ui.frames(5);
    EXPECT_EQ(state.effectManager.selected->name, "burst");
    EXPECT_TRUE(jsonProjectText(*demo, false) == before) << "the refused rename left a change";
    EXPECT_EQ(messageLog().snapshot().size(), 1u);

    // A free name typed the same way is taken once, as one step.
    ui.click(fieldOf("Name"));
    ui.setModifiers(true, false);
    ui.pressKey(SDL_SCANCODE_A);
    ui.setModifiers(false, false);
    for (char c : std::string("storm")) {
        ui.typeText(std::string(1, c));
        ui.frame();
    }
    EXPECT_EQ(state.effectManager.selected->name, "burst");
    ui.pressKey(SDL_SCANCODE_RETURN);
    ui.frame();
    EXPECT_EQ(state.effectManager.selected->name, "storm");

    // Escape gives the field back as it was.
    ui.click(fieldOf("Name"));
    ui.typeText("zzz");
    ui.frame();
    ui.pressKey(SDL_SCANCODE_ESCAPE);
    ui.frames(2);
    EXPECT_EQ(state.effectManager.selected->name, "storm");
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
    EXPECT_EQ(state.effectManager.selected, &effect("untitled effect")) << "the new effect is selected";
    EXPECT_TRUE(ui.findText("<no shader selected>", Title));

    Event* titleEvent = nullptr;
    for (auto& e : demo->events)
        if (e->effect == &effect("title")) titleEvent = e.get();
    ASSERT_NE(titleEvent, nullptr);
    effect("backdrop").inputEffects.push_back(&effect("title"));
    select("title");
    press("Delete");
    EXPECT_EQ(demo->effects.size(), 4u);
    EXPECT_EQ(state.effectManager.selected, nullptr);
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
    // The address is kept to be compared after the undo. Events and input lists refer to effects
    // by pointer, so a restored copy would leave them pointing at the wrong object.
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

// Three gestures make three undo steps: the feedback checkbox, Add, and the choice of a shader.
// Picking a texture in the "Add Texture..." combo only prepares the Add and makes no step of its
// own, so the second undo lands exactly on the text taken after the checkbox.
TEST_F(EffectWindow, InspectorEditsAreUndoneOneGestureAtATime) {
    attachHistory(state, *demo);
    Texture* green = addTexture("resources/green.png", true);
    select("backdrop");
    // Taken after the green texture joined the project, so that texture is part of every snapshot
    // and the three undos need not remove it.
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
    // test::difference gives an empty string for equal texts, and otherwise something shorter to
    // read than two whole projects.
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

namespace velloran {
namespace {

// An imported pass whose media files are not in the project reads generated stand-ins; the
// user's own file takes the place of the image's with one choice in the channel's combo, which
// one undo takes back, and the choice is what the saved project holds, in both formats. The
// cube-map channel, declared as such in the imported source, takes no image.
TEST_F(EffectWindow, AnImportedStandInIsSwappedForAProjectTexture) {
    // Channel 0 asks for mipmap, repeat and a vertical flip, which makes its sampling easy to tell
    // from defaults when the swap has to preserve it. The code samples iChannel1 with a vec3, as a
    // cube map needs.
    test::writeFile("resources/stand_ins.json", R"([{"info": {"name": "Stand Ins"}, "renderpass": [
        {"type": "image", "name": "Image", "outputs": [{"id": "4sf3Rr", "channel": 0}],
         "inputs": [{"type": "texture", "filepath": "/media/a/gone.png", "channel": 0,
                     "sampler": {"filter": "mipmap", "wrap": "repeat", "vflip": true}},
                    {"type": "cubemap", "filepath": "/media/a/sky.png", "channel": 1,
                     "sampler": {"filter": "linear", "wrap": "clamp", "vflip": false}}],
         "code": "void mainImage(out vec4 o, in vec2 p) { o = texture(iChannel0, p) + texture(iChannel1, vec3(p, 1.0)); }"}]}])");
    Texture* green = addTexture("resources/green.png", true);
    attachHistory(state, *demo);
    ASSERT_TRUE(importShaderToyFile(state, *demo, "resources/stand_ins.json").added);
    Effect& image = effect("Stand Ins Image");
    ASSERT_EQ(image.textures.size(), 1u);
    Texture* noise = image.textures[0];
    // A copy, not a reference: the channel is edited in place below, and the undo is checked
    // against how the import left it.
    const EffectChannel standIn = image.channels.at(0);
    ui.frames(2);
    select("Stand Ins Image");
    const auto row = ui.findText("iChannel0", Title);
    const auto reads = ui.findText("texture resources/stand_ins noise.bmp", Title);
    ASSERT_TRUE(row && reads);
    // Finding both texts is not enough, as they could belong to different rows. Centres within 2
    // pixels of each other put them on the same line.
    EXPECT_NEAR(reads->GetCenter().y, row->GetCenter().y, 2.0f) << "the channel's row says what it reads";
    EXPECT_TRUE(ui.findText("cube map stand-in", Title));
    EXPECT_TRUE(ui.findText("iChannel3", Title)) << "every channel up to iChannel3 is shown";

    choose("texture resources/stand_ins noise.bmp", "texture resources/green.png");
    EXPECT_EQ(image.textures, (std::vector<Texture*>{noise, green}));
    // The noise stays at position 0 and the green texture is appended, so the channel moves from
    // index 0 to 1.
    EXPECT_EQ(image.channels[0].index, 1);
    EXPECT_EQ(image.channels[0].wrap, ChannelWrap::Repeat) << "the sampling stays as it was";
    EXPECT_TRUE(ui.findText("texture resources/green.png", Title));
    const std::string swapped = jsonProjectText(*demo, false);

    choose("cube map stand-in", "texture resources/green.png");
    EXPECT_EQ(image.channels[1].source, ChannelSource::CubeStandIn);
    EXPECT_NE(currentStatus().find("samplerCube"), std::string::npos) << currentStatus();
    EXPECT_EQ(test::difference(jsonProjectText(*demo, false), swapped), "") << "the refusal changed the project";

    // One undo reaches back past the swap although a refused choice came after it, so the refusal
    // left no step in the history.
    undoCommand(state, *demo);
    ui.frames(2);
    EXPECT_EQ(image.textures, (std::vector<Texture*>{noise}));
    EXPECT_EQ(image.channels[0], standIn);
    redoCommand(state, *demo);
    ui.frames(2);
    EXPECT_EQ(test::difference(jsonProjectText(*demo, false), swapped), "");

    saveJsonProject(*demo, "swapped.json", false);
    saveBinaryProject(*demo, "swapped.dat");
    for (const char* file : {"swapped.json", "swapped.dat"}) {
        SCOPED_TRACE(file);
        std::unique_ptr<Demo> loaded = loadProjectFile(file);
        Effect* again = nullptr;
        // Loading builds new objects, so the effect is found by name and its texture compared by
        // name. The channels hold positions and settings rather than pointers and can be compared
        // directly.
        for (auto& e : loaded->effects)
            if (e->name == image.name) again = e.get();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->channels, image.channels);
        ASSERT_EQ(again->textures.size(), 2u);
        EXPECT_EQ(again->textures[1]->name, "resources/green.png");
    }
}

// An image file of the resources folder goes into a channel from its combo: imported, added to
// the effect's textures and read by the channel, then taken back in two undos.
TEST_F(EffectWindow, AnImageFileIsImportedStraightIntoAChannel) {
    attachHistory(state, *demo);
    // The unusual width of 8 is checked after the import, which shows that this file was really
    // decoded.
    SurfacePtr image = makeRgbaSurface(8, 4);
    ASSERT_EQ(IMG_SavePNG(image.get(), "resources/own.png"), 0);
    Effect& backdrop = effect("backdrop");
    // One default channel reads nothing, which gives the row the "nothing" preview that the next
    // choice clicks. The assignment bypasses the edit commands, so the change is reported by hand.
    backdrop.channels = {EffectChannel{}};
    markChanged(*demo);
    select("backdrop");
    choose("nothing", "Import image file...");
    ui.clickText("own.png", "Import image for a channel");
    ui.frames(2);
    ui.clickText("OK", "Import image for a channel");
    ui.frames(2);
    ASSERT_EQ(backdrop.textures.size(), 1u);
    EXPECT_EQ(backdrop.textures[0]->name, "resources/own.png");
    EXPECT_EQ(backdrop.textures[0]->width, 8);
    EXPECT_EQ(backdrop.channels[0].source, ChannelSource::Texture);
    EXPECT_TRUE(ui.findText("texture resources/own.png", Title));
    EXPECT_EQ(state.history.undoLabel(), "Change textures and channels of effect \"backdrop\"");

    // The first undo takes back the effect's texture list and channel together, the second the
    // texture's import into the project. The showcase has no textures of its own, so the count
    // ends at zero.
    undoCommand(state, *demo);
    undoCommand(state, *demo);
    ui.frames(2);
    EXPECT_TRUE(backdrop.textures.empty());
    EXPECT_EQ(backdrop.channels[0], EffectChannel{});
    EXPECT_EQ(demo->textures.size(), 0u) << "the import is taken back as well";
}

// A 2-D channel refuses a cube map with the reason; "Float target" sends the effect's events
// into its own target, made on the first draw; "Use channels" keeps the picture.
TEST_F(EffectWindow, PassSettingsAndARefusedCubeMap) {
    attachHistory(state, *demo);
    const std::string original = jsonProjectText(*demo, false);
    Effect& title = effect("title");
    const std::vector<uint8_t> before = picture(8.0f);
    select("title");
    press("Use channels");
    ASSERT_EQ(title.channels.size(), 4u);
    EXPECT_EQ(title.channels[0].source, ChannelSource::FontTexture);
    EXPECT_EQ(picture(8.0f), before) << "the channels read what the units read";

    choose("font texture title_text", "cube map stand-in");
    EXPECT_EQ(title.channels[0].source, ChannelSource::FontTexture);
    EXPECT_NE(currentStatus().find("sampler2D"), std::string::npos) << currentStatus();

    const std::vector<uint8_t> onScreen = picture(30.0f);
    select("backdrop");
    press("Float target");
    press("Opaque");
    press("iTime in seconds");
    Effect& backdrop = effect("backdrop");
    ASSERT_TRUE(backdrop.floatTarget);
    EXPECT_TRUE(backdrop.opaque);
    EXPECT_TRUE(backdrop.timeInSeconds);
    EXPECT_NE(jsonProjectText(*demo, false).find("\"time_in_seconds\" : true"), std::string::npos);
    EXPECT_EQ(backdrop.passTarget(), nullptr);
    EXPECT_NE(picture(30.0f), onScreen) << "the backdrop draws into its target, not the screen";
    EXPECT_NE(backdrop.passTarget(), nullptr);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Taken back, the effects save as they did before they had any of these settings.
    while (state.history.canUndo()) undoCommand(state, *demo);
    ui.frames(2);
    EXPECT_EQ(test::difference(jsonProjectText(*demo, false), original), "");
    EXPECT_EQ(picture(30.0f), onScreen);
}

}  // namespace
}  // namespace velloran
