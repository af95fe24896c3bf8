// The Shader Editor window driven through UI frames over a small project: typing into the
// fragment pane and seeing the picture, Compile, a broken edit, the colour row of the numbers
// panel, search, and a source file written by another program.

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <SDL.h>
#include <SDL_scancode.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "editor/EditorState.h"
#include "editor/HistoryCommands.h"
#include "editor/ShaderCommands.h"
#include "editor/ShaderEditor.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "persistence/ShaderToyDocument.h"
#include "project/ProjectFiles.h"
#include "project/ShaderToyImport.h"
#include "render/Effect.h"
#include "render/RenderContext.h"
#include "render/ShaderProgram.h"
#include "render/ShaderSources.h"
#include "tests/support/GlTest.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiHarness.h"

namespace velloran {
namespace {

namespace fs = std::filesystem;

// The same string names the ImGui window and limits the text searches to it, so a label of the
// same wording in a dialog or menu is not picked by mistake.
constexpr const char* Title = "Shader Editor";
// Lines are counted from zero as the code editor does, so this is the line that compiler messages
// and the Errors area call 4.
constexpr int ColourLine = 3;  // the line of fragColor
// Four spaces, twelve characters of "fragColor = " and five of "vec4(" make 21. Each literal with
// its comma and space takes five columns, so green starts at 26.
constexpr int RedColumn = 21;  // "    fragColor = vec4(" then the red literal
const std::string Fragment =
    "#version 150\nout vec4 fragColor;\nvoid main() {\n"
    "    fragColor = vec4(0.0, 0.0, 0.0, 1.0); // @colour=[0:1]\n}\n";

// The fixture draws the real editor window on every frame and acts on it by finding texts and
// clicking them. What a test then checks is the project, the editor's state or a pixel of the
// drawn effect.
class ShaderEditorWindow : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(scratch.path() / "resources");
        auto made = std::make_unique<ShaderProgram>(std::string(DefaultVertexSource), Fragment);
        made->fragmentFilename = "resources/solid.frag";
        program = addObject(demo, std::move(made));
        effect = addObject(demo, std::make_unique<Effect>("solid", program));
        setProjectEditListener([this](ObjectKind kind, const void* object) { forgetObject(state, kind, object); });
        // The window gets the same place and size on each frame, large enough for its controls to
        // be found and clicked. The menu bar flag is required because the editor draws its Edit
        // and View menus into this window.
        ui.setDraw([this] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(1100, 900));
            ImGui::Begin(Title, nullptr, ImGuiWindowFlags_MenuBar);
            drawShaderEditor(state, demo);
            ImGui::End();
        });
        ui.frames(2);
    }
    // The listener captured this fixture, so it is removed while the fixture is still alive.
    void TearDown() override { setProjectEditListener({}); }

    // The effect drawn into a small corner of the window, read back at its centre.
    test::Rgba picture() {
        shell().resolution.renderWidth = 16;
        shell().resolution.renderHeight = 16;
        glViewport(0, 0, 16, 16);
        // The UI drawn just before may have left blending or a scissor rectangle on. Blending
        // would mix the effect with the grey, and a scissor would cut both the clear and the
        // drawing.
        glDisable(GL_BLEND);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        RenderContext context;
        effect->render(context, false);
        const test::Rgba pixel = test::readPixel(8, 8);
        glUseProgram(0);  // the UI renderer restores the current program, which a rebuild may delete
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "drawing the effect";
        return pixel;
    }

    // Focus the fragment pane with a click on its text, then select `length` columns from `at`.
    void selectInPane(TextPosition at, int length) {
        ui.clickText("fragColor", Title);
        CodeEditor& pane = state.shaderEditor.fragmentEditor;
        pane.setCursorPosition(at);
        pane.setSelection(at, {at.line, at.column + length});
        ui.frame();
    }

    // Sends each character in its own call, as separate key presses, so a rebuild can follow every
    // one of them.
    void typeKeystrokes(const std::string& text) {
        for (char c : text) ui.typeText(std::string(1, c));
    }

    // The harness is declared after demo and state because its draw callback uses both. Members
    // are destroyed in reverse order, so the callback goes before the objects it draws.
    test::ScratchDir scratch;
    test::WorkingDirectory inside{scratch.path()};
    Demo demo;
    EditorState state;
    test::UiHarness ui;
    ShaderProgram* program = nullptr;
    Effect* effect = nullptr;
};

TEST_F(ShaderEditorWindow, ShowsTheProgramAndEveryControl) {
    EXPECT_EQ(state.shaderEditor.selectedProgramIndex, 0);
    for (const char* label : {"Fragment name",
                              "Vertex name",
                              "New",
                              "Delete",
                              "Duplicate",
                              "Auto-recompile",
                              "Keep last good program",
                              "Load",
                              "Save",
                              "Add ShaderToy header",
                              "Constants",
                              "Uniforms",
                              "Search:",
                              "First",
                              "Next",
                              "No matches",
                              "Fragment",
                              "Vertex",
                              "Edit",
                              "View",
                              "Compilation successful."})
        EXPECT_TRUE(ui.findText(label, Title)) << label;
    EXPECT_FALSE(ui.findText("Compile", Title) && !ui.findText("Compilation", Title));
}

TEST_F(ShaderEditorWindow, TypingWithAutoRecompileChangesThePictureAtEveryKeystroke) {
    EXPECT_TRUE(test::colourNear(picture(), {0, 0, 0, 255}));
    selectInPane({ColourLine, RedColumn}, 3);
    uint32_t last = program->programId;
    // The first key replaces the selected 0.0, and the literal then reads 1, 1. and 1.0 in turn.
    // GLSL accepts all three inside vec4, so each step is a text that can be built.
    for (char c : std::string("1.0")) {
        ui.typeText(std::string(1, c));
        EXPECT_NE(program->programId, last) << "rebuilt after '" << c << "'";
        last = program->programId;
    }
    EXPECT_NE(program->fragmentSource.find("vec4(1.0, 0.0"), std::string::npos) << program->fragmentSource;
    EXPECT_TRUE(test::colourNear(picture(), {255, 0, 0, 255}));
}

TEST_F(ShaderEditorWindow, TypingInTheCommonCodeRebuildsAndRedrawsThePassThatIncludesIt) {
    const auto shaders = parseShaderToyDocument(R"({"Shader": {"info": {"name": "Lit"}, "renderpass": [
        {"type": "common", "code": "vec4 shade() { return vec4(0.0, 0.0, 0.0, 1.0); }\n"},
        {"type": "image", "code": "void mainImage(out vec4 o, in vec2 p) { o = shade(); }"}]}})");
    addShaderToyImport(demo, buildShaderToyImport(demo, shaders, 10.0f, {}));
    ASSERT_EQ(demo.shaders.size(), 3u);
    const ShaderProgram& image = *demo.shaders[2];
    ASSERT_EQ(image.common, demo.shaders[1].get());
    // From here picture() draws the imported image pass instead of the fixture's own effect. The
    // Common program has no picture of its own, so only a pass can show that an edit to it
    // arrived.
    effect = &test::named(demo.effects, "Lit Image");
    EXPECT_TRUE(test::colourNear(picture(), {0, 0, 0, 255}));

    state.shaderEditor.requestedProgramIndex = 1;  // the Common program, listed once
    ui.frames(2);
    ui.clickText("shade", Title);
    CodeEditor& pane = state.shaderEditor.fragmentEditor;
    pane.setCursorPosition({0, 27});  // "vec4 shade() { return vec4(" then the red literal
    pane.setSelection({0, 27}, {0, 30});
    ui.frame();
    // The count watched belongs to the image pass although the typing goes into Common. An
    // increase after each key shows that the edit was carried over to the program that includes
    // it.
    uint32_t links = image.linkCount();
    for (char c : std::string("1.0")) {
        ui.typeText(std::string(1, c));
        EXPECT_GT(image.linkCount(), links) << "the pass rebuilt after '" << c << "'";
        links = image.linkCount();
    }
    EXPECT_EQ(demo.shaders[1]->fragmentSource, "vec4 shade() { return vec4(1.0, 0.0, 0.0, 1.0); }\n");
    EXPECT_TRUE(image.isLinked()) << image.compileLog;
    EXPECT_TRUE(test::colourNear(picture(), {255, 0, 0, 255}));
}

TEST_F(ShaderEditorWindow, TheEditMenuEditsTheProgramAsTypingDoes) {
    selectInPane({ColourLine, RedColumn}, 3);
    ImGui::SetClipboardText("1.0");
    const uint32_t before = program->programId;
    const uint64_t revision = demo.revision;
    // The open menu is a separate ImGui window called ##Menu_00. Looking the item up there keeps
    // Delete from hitting the button of that name in the editor window, and the extra frame lets
    // the edit reach the program.
    auto menu = [&](const char* item) {
        ui.clickText("Edit", Title);
        ui.clickText(item, "##Menu_00");
        ui.frame();
    };

    menu("Paste");
    EXPECT_NE(program->fragmentSource.find("vec4(1.0, 0.0"), std::string::npos) << program->fragmentSource;
    EXPECT_NE(program->programId, before) << "rebuilt";
    EXPECT_GT(demo.revision, revision) << "the project is marked changed";
    EXPECT_TRUE(test::colourNear(picture(), {255, 0, 0, 255}));

    // One Undo takes back the whole paste, the replaced selection included, so the text equals the
    // starting one exactly and the picture is black again.
    menu("Undo");
    EXPECT_EQ(program->fragmentSource, Fragment);
    EXPECT_TRUE(test::colourNear(picture(), {0, 0, 0, 255}));
    menu("Redo");
    EXPECT_NE(program->fragmentSource.find("vec4(1.0, 0.0"), std::string::npos) << program->fragmentSource;

    selectInPane({ColourLine, RedColumn}, 3);
    menu("Cut");
    EXPECT_NE(program->fragmentSource.find("vec4(, 0.0"), std::string::npos) << program->fragmentSource;
    EXPECT_EQ(std::string(ImGui::GetClipboardText()), "1.0");
    // The cut left "vec4(, 0.0", so the comma now stands at column 21 and the green literal at 23.
    // Neither this text nor the next one builds, but the program's source must still follow the
    // pane.
    selectInPane({ColourLine, RedColumn + 2}, 3);
    menu("Delete");
    EXPECT_NE(program->fragmentSource.find("vec4(, , 0.0, 1.0)"), std::string::npos) << program->fragmentSource;
    EXPECT_EQ(state.shaderEditor.fragmentEditor.getText(), program->fragmentSource);
}

TEST_F(ShaderEditorWindow, WithoutAutoRecompileNothingChangesUntilCompile) {
    ui.clickText("Auto-recompile", Title);
    ASSERT_FALSE(state.shaderEditor.autoRecompile);
    // The Compile button is offered when automatic rebuilding is off, so a frame is drawn after
    // the click to bring it up before the test looks for it.
    ui.frame();
    selectInPane({ColourLine, RedColumn + 5}, 3);  // the green literal
    typeKeystrokes("1.0");
    EXPECT_NE(program->fragmentSource.find("vec4(0.0, 1.0"), std::string::npos) << program->fragmentSource;
    // The source already holds the new green, yet the picture is black because the program built
    // from the old text still draws.
    EXPECT_TRUE(test::colourNear(picture(), {0, 0, 0, 255})) << "not rebuilt yet";
    ui.clickText("Compile", Title);
    EXPECT_TRUE(test::colourNear(picture(), {0, 255, 0, 255}));
}

TEST_F(ShaderEditorWindow, ABrokenEditMarksItsLineAndTheLastGoodPictureStays) {
    ui.clickText("Keep last good program", Title);
    ASSERT_TRUE(state.shaderEditor.keepLastGoodProgram);
    selectInPane({ColourLine, RedColumn}, 3);
    // A working red is built first. When the next edit fails, a red picture shows that the newest
    // program that linked was kept, not the black one the test began with.
    typeKeystrokes("1.0");
    ASSERT_TRUE(test::colourNear(picture(), {255, 0, 0, 255}));
    selectInPane({ColourLine, RedColumn}, 3);
    ui.typeText("oops");
    ui.frame();
    EXPECT_EQ(state.shaderEditor.fragmentEditor.errorMarkers().count(ColourLine), 1u) << program->compileLog;
    EXPECT_TRUE(ui.findText("Keeping the last good program", Title)) << "the Errors area says so";
    EXPECT_TRUE(ui.findText("Fragment line 4", Title)) << "the Errors area lists the message";
    EXPECT_TRUE(test::colourNear(picture(), {255, 0, 0, 255})) << "the last program that linked still draws";

    // Hovering the marked line shows the driver's message.
    ui.moveMouse(ui.textCentre("@colour", Title));  // the comment at the end of the marked line
    ui.frames(2);
    // ImGui draws tooltips in a window of its own, ##Tooltip_00. The expected words come from the
    // GL driver's compiler message, so this check depends on how that driver phrases an undeclared
    // name.
    EXPECT_TRUE(ui.findText("`oops' undeclared", "##Tooltip_00")) << "the marker's tooltip";

    // Clicking the listed message puts the cursor on its line.
    state.shaderEditor.fragmentEditor.setCursorPosition({0, 0});
    ui.clickText("Fragment line 4", Title);
    EXPECT_EQ(state.shaderEditor.fragmentEditor.getCursorPosition().line, ColourLine);
}

TEST_F(ShaderEditorWindow, MovingTheColourRowRewritesTheThreeLiterals) {
    ui.clickText("Constants", Title);
    ui.frame();
    // The colour editor (128 wide) sits between the third and the fourth slider (128 wide,
    // value centred); its red component is its leftmost field.
    const auto alpha = ui.findText("1.000", Title);
    ASSERT_TRUE(alpha) << "the fourth slider of the row";
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // Half a slider, 64, leads from the centre of the fourth slider to its left edge; the spacing
    // leads to the colour editor's right edge and 128 more to its left edge. The last 12 pixels go
    // back inside the red field.
    const ImVec2 red(alpha->GetCenter().x - 64 - spacing - 128 + 12, alpha->GetCenter().y);
    ui.drag(red, ImVec2(red.x + 60, red.y), 6);
    ui.frames(2);
    // The pattern requires three rewritten literals with three decimals and no spaces between
    // them, followed by the untouched fourth one. How far red moves depends on the drag, so the
    // test asks only that it rose and that green stayed at 0.000.
    const std::regex triple(R"(vec4\((\d\.\d{3}),(\d\.\d{3}),(\d\.\d{3}), 1\.0\))");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(program->fragmentSource, match, triple)) << program->fragmentSource;
    EXPECT_GT(std::stof(match[1].str()), 0.0f);
    EXPECT_EQ(match[2].str(), "0.000");
    EXPECT_EQ(state.shaderEditor.fragmentEditor.getText(), program->fragmentSource);
    EXPECT_GT(static_cast<int>(picture().r), 0);
}

TEST_F(ShaderEditorWindow, SearchCountsAndSelectsMatches) {
    const auto field = ui.findText("Search:", Title);
    ASSERT_TRUE(field);
    // The input has no text of its own to search for, so the click goes 40 pixels to the right of
    // its label.
    ui.click(ImVec2(field->Max.x + 40, field->GetCenter().y));
    ui.typeText("0.0");
    ui.frame();
    EXPECT_TRUE(ui.findText("3 matches", Title));
    EXPECT_EQ(state.shaderEditor.fragmentEditor.getSelectedText(), "0.0");
    // Typing the search text already selects the first match, the red literal, with the cursor at
    // its start. Next then goes to the green one five columns further; blue is the third match,
    // and the alpha of 1.0 is none.
    EXPECT_EQ(state.shaderEditor.fragmentEditor.getCursorPosition(), (TextPosition{ColourLine, RedColumn}));
    ui.clickText("Next", Title);
    EXPECT_EQ(state.shaderEditor.fragmentEditor.getCursorPosition(), (TextPosition{ColourLine, RedColumn + 5}));
}

TEST_F(ShaderEditorWindow, AFileChangedOnDiskIsReloadedAndRebuilt) {
    ui.clickText("Save", Title);
    ASSERT_EQ(test::readFile("resources/solid.frag"), Fragment);
    const std::string blue =
        "#version 150\nout vec4 fragColor;\nvoid main() {\n    fragColor = vec4(0.0, 0.0, 1.0, 1.0);\n}\n";
    test::writeFile("resources/solid.frag", blue);
    // The window reads a real clock here, unlike the command tests, which pass the time in. The
    // wait has to exceed the check interval, and the frames after it are what make the window look
    // at the file.
    std::this_thread::sleep_for(std::chrono::milliseconds(FileCheckIntervalMs + 100));
    ui.frames(2);
    EXPECT_EQ(program->fragmentSource, blue);
    EXPECT_EQ(state.shaderEditor.fragmentEditor.getText(), blue);
    EXPECT_TRUE(test::colourNear(picture(), {0, 0, 255, 255}));
}

TEST_F(ShaderEditorWindow, AFileChangedUnderUnsavedEditsIsMarkedAndItsSaveWaitsForKeepMine) {
    ui.clickText("Save", Title);
    // The two texts differ from the saved one and from each other, so the file alone tells whose
    // version was written last.
    const std::string mine = Fragment + "// mine\n";
    const std::string theirs = Fragment + "// theirs\n";
    applyPaneEdit(state, demo, ShaderStage::Fragment, mine);
    test::writeFile("resources/solid.frag", theirs);
    std::this_thread::sleep_for(std::chrono::milliseconds(FileCheckIntervalMs + 100));
    ui.frames(2);
    EXPECT_TRUE(ui.findText("Reload from disk", Title));
    ASSERT_TRUE(ui.findText("Keep mine", Title));
    EXPECT_EQ(program->fragmentSource, mine);

    // With the conflict open, the Save button must leave the other text on disk and keep the two
    // choices in view. Only the click on Keep mine below lets a later Save write the file.
    ui.clickText("Save", Title);
    EXPECT_EQ(test::readFile("resources/solid.frag"), theirs) << "saved over a change the user has not seen";
    ui.frames(2);
    EXPECT_TRUE(ui.findText("Keep mine", Title)) << "the mark lasts";

    ui.clickText("Keep mine", Title);
    ui.frame();
    EXPECT_FALSE(ui.findText("Keep mine", Title));
    ui.clickText("Save", Title);
    EXPECT_EQ(test::readFile("resources/solid.frag"), mine);
}

// The unsaved mark follows the text: typed and taken back with the code editor's undo, the
// project is as saved. The code editor's undo outlasts a change on disk, a save held back by
// it, "Keep mine" and the save after it.
TEST_F(ShaderEditorWindow, TheChangedMarkFollowsTheTextAndTheUndoOutlastsAConflictAndASave) {
    attachHistory(state, demo);
    ui.clickText("Save", Title);
    // Sends the undo keys to the pane that has the focus. The modifier is released before
    // returning, or the next typed character would arrive as a shortcut instead of text.
    auto undoInPane = [&] {
        ui.setModifiers(true, false);
        ui.frame();
        ui.pressKey(SDL_SCANCODE_Z);
        ui.setModifiers(false, false);
        ui.frames(2);
    };
    // Returns true while there are unsaved changes. The frame lets the last key reach the project,
    // and the history is settled before the question is asked so that a pending edit is counted.
    auto settled = [&] {
        ui.frame();
        state.history.settle(demo);
        return hasUnsavedChanges(state, demo);
    };
    // With nothing selected, the key is inserted in front of the red literal, so 0.0 becomes 10.0.
    // A single undo is then enough to restore the saved text.
    selectInPane({ColourLine, RedColumn}, 0);
    ui.typeText("1");
    ASSERT_NE(program->fragmentSource, Fragment);
    EXPECT_TRUE(settled());
    undoInPane();
    ASSERT_EQ(program->fragmentSource, Fragment);
    EXPECT_FALSE(settled()) << "the text is back as saved, the mark stayed";

    ui.typeText("1");
    const std::string mine = program->fragmentSource;
    test::writeFile("resources/solid.frag", Fragment + "// theirs\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(FileCheckIntervalMs + 100));
    ui.frames(2);
    ASSERT_TRUE(ui.findText("Keep mine", Title));
    // A project save held back by the change, as Ctrl+S does it.
    ASSERT_FALSE(saveJsonProject(demo, "content.dat.json", true).empty());
    showHeldBackSource(state, demo);
    ui.frames(2);
    ui.clickText("Keep mine", Title);
    ui.frame();
    ASSERT_TRUE(saveJsonProject(demo, "content.dat.json", true).empty());
    // A save that wrote everything is followed by these two calls, which make the present project
    // and source texts the saved state. From here the text with the inserted 1 counts as
    // unchanged.
    state.history.markSaved(demo);
    noteSavedSources(state, demo);
    EXPECT_EQ(test::readFile("resources/solid.frag"), mine);
    EXPECT_FALSE(settled());

    // The click on Keep mine took the focus away, so the pane is clicked again before the undo
    // keys are sent.
    ui.clickText("fragColor", Title);
    undoInPane();
    EXPECT_EQ(program->fragmentSource, Fragment) << "the code editor's undo was lost";
    // The undo brings back the first saved text, but the file now holds the later one, so the
    // project counts as changed. The mark compares with the last save, not with how the test
    // started.
    EXPECT_TRUE(settled());
    // The recorder set up by attachHistory records into this fixture's state. It is detached
    // before that state is destroyed, so an edit in the next test does not reach it.
    setProjectEditRecorder(nullptr);
}

TEST_F(ShaderEditorWindow, DuplicateThenDeleteThroughTheButtons) {
    ui.clickText("Duplicate", Title);
    ui.frame();
    ASSERT_EQ(demo.shaders.size(), 2u);
    EXPECT_EQ(state.shaderEditor.selectedProgramIndex, 1);
    EXPECT_TRUE(ui.findText("resources/solid.frag.copy", Title)) << "the combo shows the copy";
    ui.clickText("Delete", Title);
    // Only the copy at index 1 is removed. The selection falls back to 0, and the effect still
    // points at the original program, which the deletion did not concern.
    ASSERT_EQ(demo.shaders.size(), 1u);
    EXPECT_EQ(state.shaderEditor.selectedProgramIndex, 0);
    EXPECT_EQ(effect->program, program);
}

TEST_F(ShaderEditorWindow, UniformsDialogAddsRenamesAndDeletesDefinitions) {
    ui.clickText("Uniforms", Title);
    ui.frames(2);  // a dialog that sizes itself stays hidden in its first frame
    EXPECT_TRUE(state.shaderEditor.uniformDialogOpen);
    EXPECT_TRUE(ui.findText("Uniforms for resources/solid.frag"));
    ui.clickText("Add Camera Position");
    ui.clickText("Add");
    ui.frame();
    // The camera button adds three definitions, one for each axis, and Add appends one with a
    // placeholder name, which makes four in that order.
    ASSERT_EQ(program->uniformDefs.size(), 4u);
    EXPECT_EQ(program->uniformDefs[0]->name, "camera_position_x");
    EXPECT_EQ(program->uniformDefs[3]->name, "untitled");
    EXPECT_EQ(program->uniformDefs[0]->minValue, -100.0f);

    // The first row's Delete removes that row only.
    const auto row = ui.findText("camera_position_x");
    ASSERT_TRUE(row);
    // Every row has its own Delete, and the search returns just one of them. Its horizontal place
    // holds for the whole column, so the click takes x from it and y from the name of the row that
    // is meant.
    const auto deleteButtons = ui.findText("Delete", "Uniforms");
    ASSERT_TRUE(deleteButtons);
    // The whole button is inside the dialog, not cut off at its right edge.
    const ImGuiWindow* dialog = ui.window("Uniforms");
    ASSERT_TRUE(dialog);
    const float padding = ImGui::GetStyle().FramePadding.x;
    // The found rectangle covers only the label. Adding the frame padding gives the right edge of
    // the button itself, which must lie within the part of the dialog that is drawn.
    EXPECT_LE(deleteButtons->Max.x + padding, dialog->InnerClipRect.Max.x) << "Delete is cut off";
    ui.click(ImVec2(deleteButtons->GetCenter().x, row->GetCenter().y));
    ui.frame();
    ASSERT_EQ(program->uniformDefs.size(), 3u);
    EXPECT_EQ(program->uniformDefs[0]->name, "camera_position_y");

    ui.clickText("Close");
    ui.frame();
    EXPECT_FALSE(state.shaderEditor.uniformDialogOpen);
    EXPECT_FALSE(ui.findText("Uniforms for resources/solid.frag"));
}

TEST_F(ShaderEditorWindow, TheFragmentNameDialogRenamesTheProgramsFile) {
    ui.clickText("Fragment name", Title);
    ui.frames(2);
    ASSERT_TRUE(ui.findText("Filename"));
    // Opening the dialog copies the program's present name into the buffer, so confirming without
    // typing would change nothing.
    EXPECT_STREQ(state.shaderEditor.fragmentNameBuffer.data(), "resources/solid.frag");
    const auto label = ui.findText("Filename");
    // ImGui puts the label to the right of its input, so a point 60 pixels left of the label is
    // inside the field.
    ui.replaceText(ImVec2(label->Min.x - 60, label->GetCenter().y), "resources/glow.frag");
    ui.clickText("OK");
    ui.frame();
    EXPECT_EQ(program->fragmentFilename, "resources/glow.frag");
    EXPECT_TRUE(ui.findText("resources/glow.frag", Title)) << "the combo shows the new name";
}

TEST_F(ShaderEditorWindow, UniformDefinitionEditsAreUndone) {
    attachHistory(state, demo);
    ui.clickText("Uniforms", Title);
    ui.frames(2);
    // The project's text is taken before the first edit, so the comparison at the end covers the
    // whole project and not just the number of definitions.
    const std::string original = jsonProjectText(demo, false);
    ui.clickText("Add Camera Position");
    ui.frame();
    ASSERT_EQ(program->uniformDefs.size(), 3u);
    const auto row = ui.findText("camera_position_x");
    ASSERT_TRUE(row);
    ui.click(ImVec2(ui.findText("Delete", "Uniforms")->GetCenter().x, row->GetCenter().y));
    ui.frame();
    ASSERT_EQ(program->uniformDefs.size(), 2u);
    // The first undo restores the deleted definition at its old place, index 0, and not at the
    // end. The second takes back all three camera definitions together, because one click on the
    // button is one step.
    undoCommand(state, demo);
    ASSERT_EQ(program->uniformDefs.size(), 3u);
    EXPECT_EQ(program->uniformDefs[0]->name, "camera_position_x");
    undoCommand(state, demo);
    EXPECT_EQ(test::difference(jsonProjectText(demo, false), original), "");
    ui.clickText("Close");
    ui.frame();
    // Detaches the recorder, which refers to the history inside this fixture's state, before the
    // state goes away.
    setProjectEditRecorder(nullptr);
}

}  // namespace
}  // namespace velloran
