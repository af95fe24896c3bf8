// The resource managers driven through UI frames on the showcase: importing through the file
// picker, font textures, the Scene Manager's New and its camera link.

#include <SDL_image.h>

#include "audio/AudioSample.h"
#include "editor/HistoryCommands.h"
#include "editor/ResourceManagers.h"
#include "persistence/Data.h"
#include "project/ProjectEdits.h"
#include "render/Font.h"
#include "render/Effect.h"
#include "render/FontTexture.h"
#include "render/Model.h"
#include "render/Scene.h"
#include "render/Surface.h"
#include "render/Texture.h"
#include "session/Status.h"
#include "tests/editor/ManagerUiFixture.h"
#include "timeline/Event.h"

namespace velloran {
namespace {

// Simulated clicks and typing go into a manager window, and the tests then read the project, the
// editor state and the text on screen. Each test opens one window with its draw function; press()
// and pick() find widgets by their visible text, so a changed label breaks them. Tests of undo
// attach the history after opening the window and detach the recorder at the end.
class ManagerWindow : public test::ManagerUiFixture {
protected:
    // Without a window name the click goes to the manager under test. The two extra frames let the
    // interface react and redraw before the next lookup.
    void press(const char* text, const char* window = nullptr) {
        ui.clickText(text, window ? window : title);
        ui.frames(2);
    }
    // Opens the picker with its import button, clicks `file` in its list and accepts it.
    void pick(const char* importButton, const char* pickerTitle, const char* file) {
        press(importButton);
        // A failed ASSERT leaves this helper but not the test that called it, so callers check the
        // result of the import themselves.
        ASSERT_TRUE(ui.findText(file, pickerTitle)) << file;
        ui.clickText(file, pickerTitle);
        ui.frames(2);
        // A click on a list entry must fill in the name that OK then accepts.
        EXPECT_EQ(state.picker.pickedFileName, file);
        press("OK", pickerTitle);
    }
};

TEST_F(ManagerWindow, TheTextureManagerImportsAnImageThroughThePicker) {
    open("Texture Manager", [](EditorState& s, Demo& d) { drawTextureManager(s, d); });
    // Unequal sides, 8 by 4, make swapped dimensions visible in the inspector.
    SurfacePtr image = makeRgbaSurface(8, 4);
    ASSERT_EQ(IMG_SavePNG(image.get(), "resources/wide.png"), 0);
    // A folder whose name ends like an image checks that the picker looks at the kind of entry
    // too.
    std::filesystem::create_directory("resources/folder.png");
    press("Import image...");
    EXPECT_FALSE(ui.findText("folder.png", "Import image file")) << "directories are not listed";
    EXPECT_FALSE(ui.findText("hit.wav", "Import image file")) << "only images are listed";
    // The steps of pick() are written out here because the list is inspected between opening the
    // picker and choosing a file.
    ui.clickText("wide.png", "Import image file");
    ui.frames(2);
    press("OK", "Import image file");
    ASSERT_EQ(demo->textures.size(), 1u);
    EXPECT_EQ(demo->textures[0]->name, "resources/wide.png");
    EXPECT_EQ(demo->textures[0]->width, 8);
    // The "Filename" label belongs to the picker, so its absence stands for a closed picker.
    EXPECT_FALSE(ui.findText("Filename")) << "the picker closed";

    // Clicking the entry selects the texture, which the inspector and its Delete button act on.
    press("resources/wide.png");
    EXPECT_TRUE(ui.findText("Dimensions: 8 x 4", title));
    press("Delete");
    EXPECT_TRUE(demo->textures.empty());
}

// An import shows what it imported; taking it back and bringing it back shows it again.
TEST_F(ManagerWindow, AnImportIsSelectedAgainWhenItsUndoIsRedone) {
    open("Texture Manager", [](EditorState& s, Demo& d) { drawTextureManager(s, d); });
    // From here on the import and the deletion below are recorded and can be undone.
    attachHistory(state, *demo);
    // Called with the kind and the address of an object that undo or redo brings back. The lambda
    // holds the fixture's this pointer, so it has to be removed before the test ends.
    setProjectRestoreListener(
        [this](ObjectKind kind, const void* object) { selectObject(state, *demo, kind, object); });
    SurfacePtr image = makeRgbaSurface(8, 4);
    ASSERT_EQ(IMG_SavePNG(image.get(), "resources/wide.png"), 0);
    pick("Import image...", "Import image file", "wide.png");
    ASSERT_EQ(demo->textures.size(), 1u);
    EXPECT_EQ(state.textureManager.selected, 0);
    EXPECT_TRUE(ui.findText("Dimensions: 8 x 4", title)) << "the inspector shows the import";
    EXPECT_EQ(state.history.undoLabel(), "Add texture \"resources/wide.png\"");

    undoCommand(state, *demo);
    ui.frames(2);
    EXPECT_TRUE(demo->textures.empty());
    // With its texture gone the selection must drop to -1 rather than keep pointing at index 0.
    EXPECT_EQ(state.textureManager.selected, -1);
    EXPECT_FALSE(ui.findText("Dimensions: 8 x 4", title));
    redoCommand(state, *demo);
    ui.frames(2);
    ASSERT_EQ(demo->textures.size(), 1u);
    EXPECT_EQ(state.textureManager.selected, 0);
    EXPECT_TRUE(ui.findText("Dimensions: 8 x 4", title)) << "the inspector shows it again";

    // The same for an event whose deletion is undone: the Event Manager's selection.
    const std::size_t last = demo->events.size() - 1;
    // The address is kept to compare later: undo has to bring back this very object, so pointers
    // held elsewhere still fit.
    Event* event = demo->events[last].get();
    removeObject(*demo, ObjectKind::Event, last);
    // Here undo is what brings the object back, where for the import it was redo; both go through
    // the listener.
    undoCommand(state, *demo);
    EXPECT_EQ(state.eventManager.selectedEvent, event);
    // Both hooks are set through free functions and would outlast this fixture, so they are
    // cleared here.
    setProjectRestoreListener({});
    setProjectEditRecorder(nullptr);
}

TEST_F(ManagerWindow, ThePickerRefusesNamesOutsideResourcesAndIgnoresAnEmptyName) {
    open("Data Manager", [](EditorState& s, Demo& d) { drawDataManager(s, d); });
    press("Import Data...");
    press("OK", "Import Data");
    EXPECT_TRUE(ui.findText("Filename")) << "OK with no name does nothing";
    // The label stands to the right of its input field, so 100 pixels left of its centre lies
    // inside the field. The position is reused below because the picker stays open after a
    // refusal.
    const ImVec2 field = ui.textCentre("Filename", "Import Data");
    ui.replaceText(ImVec2(field.x - 100, field.y), "../content.dat.json");
    press("OK", "Import Data");
    EXPECT_TRUE(demo->datas.empty());
    // The reason for the refusal is shown in the status, not in the picker.
    EXPECT_NE(currentStatus().find("inside"), std::string::npos) << currentStatus();
    // The picker is still open, so a good name in the same field now goes through.
    ui.replaceText(ImVec2(field.x - 100, field.y), "box.frag");
    press("OK", "Import Data");
    ASSERT_EQ(demo->datas.size(), 1u);
    EXPECT_EQ(demo->datas[0]->name, "resources/box.frag");
}

TEST_F(ManagerWindow, TheSampleManagerImportsAndPlacesASample) {
    open("Sample Manager", [](EditorState& s, Demo& d) { drawSampleManager(s, d); });
    // A copy with an upper-case extension: the picker has to list "b.WAV" as well as "hit.wav".
    test::writeFile("resources/b.WAV", test::readFile("resources/hit.wav"));
    pick("Import Sample...", "Import Sample", "b.WAV");
    ASSERT_EQ(demo->audioSamples.size(), 2u);
    EXPECT_EQ(demo->audioSamples[1]->name, "resources/b.WAV");

    // The second sample is selected on purpose: an event that took the first one regardless of the
    // selection would fail the last check.
    selectObject(state, *demo, ObjectKind::AudioSample, demo->audioSamples[1].get());
    ui.frames(2);
    EXPECT_EQ(state.sampleManager.selected, 1);
    const std::size_t events = demo->events.size();
    press("Create Audio Sample Event...");
    const ImVec2 label = ui.textCentre("Event name", "Create Audio Sample Event");
    ui.replaceText(ImVec2(label.x - 100, label.y), "knock");
    press("OK", "Create Audio Sample Event");
    ASSERT_EQ(demo->events.size(), events + 1);
    EXPECT_EQ(demo->events.back()->name, "knock");
    EXPECT_EQ(demo->events.back()->audioSample, demo->audioSamples[1].get());
}

TEST_F(ManagerWindow, FontTexturesAreCreatedAnimatedResizedAndCopied) {
    open("Font Manager", [](EditorState& s, Demo& d) { drawFontManager(s, d); });
    pick("Import new Font...", "Import Font file", "DejaVuSans-Bold.ttf");
    ASSERT_EQ(demo->fonts.size(), 2u);
    EXPECT_EQ(demo->fonts[1]->pointSize, 12);

    // The new font texture takes the font selected here, which is the imported one and not the
    // showcase's own.
    press("resources/DejaVuSans-Bold.ttf (12 pt)");
    press("Create Font Texture...");
    const ImVec2 name = ui.textCentre("Name", "New Font Texture");
    ui.replaceText(ImVec2(name.x - 100, name.y), "caption");
    press("Create", "New Font Texture");
    ASSERT_EQ(demo->fontTextures.size(), 2u);
    FontTexture& caption = *demo->fontTextures[1];
    EXPECT_EQ(caption.font, demo->fonts[1].get());
    EXPECT_EQ(caption.width, 320);

    // The new texture is selected, showing its name as its text.
    EXPECT_EQ(state.fontManager.selectedFontTexture, &caption);
    EXPECT_EQ(state.fontManager.fontTexturePreviewText, "caption");
    EXPECT_EQ(caption.currentText, "caption");
    const ImVec2 preview = ui.textCentre("Copy metrics to clipboard", title);
    // The text field is reached by position, 40 pixels above the button, so a change in the layout
    // between them breaks this step.
    ui.replaceText(ImVec2(preview.x, preview.y - 40), "Hi");
    EXPECT_EQ(caption.currentText, "Hi");

    // An event drawing it without a text of its own shows that text, outside its span nothing.
    Effect& titleEffect = test::named(demo->effects, "title");
    // Put into the effect's list directly, so that the "intro_text" event, which draws this
    // effect, updates the caption; it is taken out again below.
    titleEffect.fontTextures.push_back(&caption);
    Event& intro = test::named(demo->events, "intro_text");
    // The middle of the event's span, clear of both ends.
    const float inside = 0.5f * (intro.startBeat + intro.endBeat);
    intro.updateFontTextures(inside, nullptr);
    EXPECT_EQ(caption.currentText, "Hi");
    intro.updateFontTextures(intro.endBeat + 1.0f, nullptr);
    EXPECT_EQ(caption.currentText, "");
    // The typed text returns although currentText was emptied one beat past the end, so blanking
    // must not lose it.
    intro.updateFontTextures(inside, nullptr);
    EXPECT_EQ(caption.currentText, "Hi");
    titleEffect.fontTextures.pop_back();

    press("Animated");
    EXPECT_EQ(caption.charsPerBeat, 1);
    EXPECT_TRUE(ui.findText("Characters per Beat", title));

    // Drag the width slider to its left end: the smallest canvas, with the same text.
    const auto width = ui.findText("width", title);
    ASSERT_TRUE(width);
    // Starts on the slider, 40 pixels left of its label, and ends far beyond its left edge, so the
    // value stops at the minimum of 64.
    ui.drag(ImVec2(width->Min.x - 40, width->GetCenter().y), ImVec2(width->Min.x - 400, width->GetCenter().y));
    ui.frames(2);
    EXPECT_EQ(caption.width, 64);
    EXPECT_EQ(caption.currentText, "Hi");

    press("Copy metrics to clipboard");
    // Just the width was dragged, so the metrics are those for the typed text at 64 by 240.
    EXPECT_EQ(std::string(ImGui::GetClipboardText()), caption.font->metricsGlsl("Hi", 64, 240));
}

TEST_F(ManagerWindow, TheSceneManagerMakesAndLinksScenesAndLoadsModels) {
    open("Scene Manager", [](EditorState& s, Demo& d) { drawSceneManager(s, d); });
    press("cube_scene");
    // The Delete button is not drawn at all for a scene in use.
    EXPECT_FALSE(ui.findText("Delete", title)) << "an effect draws cube_scene";
    press("New");
    ASSERT_EQ(demo->scenes.size(), 2u);
    Scene& added = *demo->scenes[1];
    EXPECT_EQ(added.name, "untitled scene");
    ASSERT_TRUE(added.camera);
    EXPECT_FLOAT_EQ(added.camera->aspect, 640.0f / 360.0f);

    press("untitled scene");
    ui.clickText("<none>", title);  // the "Linked to Scene" combo
    ui.frames(2);
    // The open combo list is a window of its own. Naming it matters, because the manager's scene
    // list also contains "cube_scene".
    ui.clickText("cube_scene", "##Combo_00");
    ui.frames(2);
    EXPECT_EQ(added.camera_scene, demo->scenes[0].get());
    EXPECT_TRUE(ui.findText("Delete", title)) << "no effect draws the new scene";

    press("Models");
    // Nodes find their model by file name: a file already in the project is not loaded twice.
    pick("Load model", "Load model file", "Box.gltf");
    // The refused import leaves the count at one and explains itself in the status.
    EXPECT_EQ(demo->models.size(), 1u);
    EXPECT_NE(currentStatus().find("already in the project"), std::string::npos) << currentStatus();
    // A model the project does not have yet, so this import goes through and is loaded.
    std::filesystem::copy_file(test::testDataPath("models/Triangle.gltf"), "resources/Triangle.gltf");
    pick("Load model", "Load model file", "Triangle.gltf");
    ASSERT_EQ(demo->models.size(), 2u);
    EXPECT_TRUE(demo->models[1]->loaded);
    press("resources/Triangle.gltf");
    EXPECT_TRUE(ui.findText("Loaded: yes", title));
}

// Font texture settings come back with Undo, one gesture at a time, the canvas around its text.
TEST_F(ManagerWindow, FontTextureSettingsAreUndone) {
    open("Font Manager", [](EditorState& s, Demo& d) { drawFontManager(s, d); });
    attachHistory(state, *demo);
    press("title_text");
    FontTexture& fontTexture = *demo->fontTextures[0];
    const std::string text = fontTexture.currentText;
    // Taken before the first edit; the whole project text is compared with it after the last undo.
    const std::string original = jsonProjectText(*demo, false);
    press("Centered");
    const auto width = ui.findText("width", title);
    ASSERT_TRUE(width);
    ui.drag(ImVec2(width->Min.x - 40, width->GetCenter().y), ImVec2(width->Min.x - 400, width->GetCenter().y));
    ui.frames(2);
    ASSERT_EQ(fontTexture.width, 64);
    // The checkbox is the first entry. The drag changes the width over several frames but must add
    // just one more.
    EXPECT_EQ(state.history.undoCount(), 2u) << "the slider drag is one entry";
    // Undo runs backwards: the width comes back first, then the centring.
    undoCommand(state, *demo);
    EXPECT_NE(fontTexture.width, 64);
    EXPECT_EQ(fontTexture.currentText, text) << "the canvas is rebuilt around the same text";
    undoCommand(state, *demo);
    // Comparing the saved form also catches a side effect on a setting that this test does not
    // name.
    EXPECT_EQ(test::difference(jsonProjectText(*demo, false), original), "");
    setProjectEditRecorder(nullptr);
}

TEST_F(ManagerWindow, SceneCameraFieldsAreUndone) {
    open("Scene Manager", [](EditorState& s, Demo& d) { drawSceneManager(s, d); });
    attachHistory(state, *demo);
    press("cube_scene");
    const std::string original = jsonProjectText(*demo, false);
    ui.replaceText(fieldOf("znear", 40), "2.5");
    // Return finishes the input, and the extra frames let the edit reach the project and the
    // history.
    ui.pressKey(SDL_SCANCODE_RETURN);
    ui.frames(2);
    ASSERT_FLOAT_EQ(demo->scenes[0]->camera->znear, 2.5f);
    EXPECT_EQ(state.history.undoCount(), 1u) << "typing into a field is one entry";
    undoCommand(state, *demo);
    // After the single undo the whole project must read as before, not just znear.
    EXPECT_EQ(test::difference(jsonProjectText(*demo, false), original), "");
    setProjectEditRecorder(nullptr);
}

}  // namespace
}  // namespace velloran
