// What the Shader Editor's commands do to the project and the window's state: creating,
// duplicating and deleting programs, rebuilding with and without keeping the last good
// program, loading, saving, refusing texts that do not fit, and files changed on disk.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/EditorState.h"
#include "editor/ShaderCommands.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "persistence/ShaderToyDocument.h"
#include "project/ProjectFiles.h"
#include "project/ShaderToyImport.h"
#include "render/Effect.h"
#include "render/ShaderProgram.h"
#include "render/ShaderSources.h"
#include "session/Status.h"
#include "tests/support/TestSupport.h"

namespace velloran {
namespace {

namespace fs = std::filesystem;

std::string solidFragment(const char* colour) {
    return std::string("#version 150\nout vec4 fragColor;\nvoid main() {\n    fragColor = ") + colour + ";\n}\n";
}
const std::string Red = solidFragment("vec4(1.0, 0.0, 0.0, 1.0)");
// The identifier on the fourth line is declared nowhere, so compiling fails there. Tests look for
// its name in the compile log and for a marker on that line.
const std::string Broken = "#version 150\nout vec4 fragColor;\nvoid main() {\n    fragColor = nothing;\n}\n";

// The fixture sets up a small project in its own folder: programs a and b, and one effect that
// draws with a. The commands under test work on state and demo directly, with no window drawn.
class ShaderCommands : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(scratch.path() / "resources");
        // Edits to the project report the objects they concern through this listener, and the
        // state lets go of them. It is installed before the first addObject and captures this
        // fixture, so it must not outlive the test.
        setProjectEditListener([this](ObjectKind kind, const void* object) { forgetObject(state, kind, object); });
        a = addProgram("resources/a.frag", Red);
        // The uneven numbers let a test tell a copied definition from one built with default
        // values. The second definition carries a camera name, which the uniform tests need to be
        // present beforehand.
        a->uniformDefs.push_back(std::make_unique<UniformDef>("speed", -2.0f, 5.0f, 1.5f));
        a->uniformDefs.push_back(std::make_unique<UniformDef>("camera_up_y", -1.0f, 1.0f, 1.0f));
        b = addProgram("resources/b.frag", solidFragment("vec4(0.0, 1.0, 0.0, 1.0)"));
        effect = addObject(demo, std::make_unique<Effect>("uses a", a));
        // Selects the first program and fills the panes and buffers from it. Nearly every test
        // counts on a being selected at index 0 from here on.
        settleSelection(state, demo);
    }
    // The listener holds a pointer to this fixture, so it is taken out before the fixture is
    // destroyed. Otherwise the next project edit would call into a dead object.
    void TearDown() override { setProjectEditListener({}); }

    // Sets only the fragment name. The vertex name keeps the default that ShaderProgram gives it,
    // so programs made here share one vertex file, resources/default.vert. The returned pointer
    // does not own the program; demo does.
    ShaderProgram* addProgram(const char* fragmentName, const std::string& fragment) {
        auto program = std::make_unique<ShaderProgram>(std::string(DefaultVertexSource), fragment);
        program->fragmentFilename = fragmentName;
        return addObject(demo, std::move(program));
    }
    ShaderEditorState& editor() { return state.shaderEditor; }
    int selected() const { return state.shaderEditor.selectedProgramIndex; }

    // The order of these members matters. The folder exists before the working directory moves
    // into it, and destruction runs backwards, so the directory is left before the folder goes.
    // The relative names used by the tests resolve inside this folder.
    test::ScratchDir scratch;
    test::WorkingDirectory inside{scratch.path()};
    Demo demo;
    EditorState state;
    // These point at objects owned by demo. Once a test has deleted a program, its pointer here
    // must not be followed again.
    ShaderProgram* a = nullptr;
    ShaderProgram* b = nullptr;
    Effect* effect = nullptr;
};

TEST_F(ShaderCommands, TheFirstProgramIsShownAndARequestSelectsAnother) {
    EXPECT_EQ(selected(), 0);
    EXPECT_EQ(editor().fragmentBuffer, Red);
    EXPECT_EQ(editor().fragmentEditor.getText(), Red);
    EXPECT_EQ(editor().vertexEditor.getText(), DefaultVertexSource);
    // A request is taken up once. The next settleSelection moves the selection there, refills the
    // panes and puts the request back to -1, so later calls leave the user's own choice alone.
    state.shaderEditor.requestedProgramIndex = 1;
    settleSelection(state, demo);
    EXPECT_EQ(selected(), 1);
    EXPECT_EQ(state.shaderEditor.requestedProgramIndex, -1);
    EXPECT_EQ(editor().fragmentBuffer, b->fragmentSource);
}

TEST_F(ShaderCommands, DuplicateCopiesTextsAndDefinitionsUnderACopyName) {
    const std::size_t before = demo.shaders.size();
    ShaderProgram* copy = duplicateSelectedProgram(state, demo);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(demo.shaders.size(), before + 1);
    // Only the fragment name gets the suffix. The vertex name is kept, so the original and the
    // copy name the same vertex file while each holds its own text of it.
    EXPECT_EQ(copy->fragmentFilename, "resources/a.frag.copy");
    EXPECT_EQ(copy->vertexFilename, a->vertexFilename);
    EXPECT_EQ(copy->fragmentSource, a->fragmentSource);
    EXPECT_EQ(copy->vertexSource, a->vertexSource);
    EXPECT_TRUE(copy->isLinked()) << copy->compileLog;
    ASSERT_EQ(copy->uniformDefs.size(), 2u);
    EXPECT_EQ(copy->uniformDefs[0]->name, "speed");
    EXPECT_EQ(copy->uniformDefs[0]->minValue, -2.0f);
    EXPECT_EQ(copy->uniformDefs[0]->maxValue, 5.0f);
    EXPECT_EQ(copy->uniformDefs[0]->defaultValue, 1.5f);
    EXPECT_NE(copy->uniformDefs[0].get(), a->uniformDefs[0].get()) << "the copy owns its own definitions";
    EXPECT_EQ(copy->uniformDefs[1]->name, "camera_up_y");
    // The copy is appended and selected. With two programs before, it sits at index 2, which
    // equals the old count.
    EXPECT_EQ(selected(), static_cast<int>(before));
    EXPECT_EQ(editor().fragmentBuffer, Red);
}

TEST_F(ShaderCommands, DeleteClearsEffectsAndKeepsAValidSelection) {
    // Program a goes from index 0 and b slides down from 1 to 0. The selected number stays the
    // same although it now means another program, so the panes have to be refilled from b.
    deleteSelectedProgram(state, demo);
    EXPECT_EQ(effect->program, nullptr) << "no effect keeps a dangling program";
    ASSERT_EQ(demo.shaders.size(), 1u);
    EXPECT_EQ(selected(), 0) << "the program that moved into the place";
    EXPECT_EQ(editor().fragmentBuffer, b->fragmentSource);
    // Removing the only program left makes the selection -1, the value that stands for no program.
    // The calls below run with that value and must not index into the empty list.
    deleteSelectedProgram(state, demo);
    EXPECT_TRUE(demo.shaders.empty());
    EXPECT_EQ(selected(), -1);

    // With nothing selected every command on the selection does nothing.
    deleteSelectedProgram(state, demo);
    compileSelected(state, demo);
    loadSelected(state, demo);
    saveSelected(state, demo);
    addShaderToyHeaderToSelected(state, demo);
    applyPaneEdit(state, demo, ShaderStage::Fragment, "x");
    EXPECT_FALSE(renameSourceFile(state, demo, ShaderStage::Fragment, "x.frag"));
    EXPECT_EQ(duplicateSelectedProgram(state, demo), nullptr);
    EXPECT_EQ(currentStatus(), "No shader selected for duplication!");
    EXPECT_TRUE(demo.shaders.empty());

    // Creating a program must also work from the empty state. The new one becomes index 0, is
    // selected, and has already been built from the default texts.
    ShaderProgram* added = newProgram(state, demo);
    EXPECT_EQ(selected(), 0);
    EXPECT_EQ(added->fragmentFilename, DefaultFragmentFilename);
    EXPECT_EQ(editor().vertexBuffer, DefaultVertexSource);
    EXPECT_TRUE(added->isLinked()) << "a new shader starts from a working template: " << added->compileLog;
    EXPECT_EQ(added->fragmentSource, defaultFragmentSource());
}

TEST_F(ShaderCommands, DeletingTheLastOfSeveralSelectsTheNewLast) {
    // With b selected at index 1, deleting it leaves one program, so 1 would be past the end and
    // the selection drops to 0. The effect draws with a, which was not deleted, and keeps it.
    selectProgram(state, demo, 1);
    deleteSelectedProgram(state, demo);
    EXPECT_EQ(selected(), 0);
    EXPECT_EQ(effect->program, a);
}

TEST_F(ShaderCommands, AutoRecompileRebuildsAtEveryEditAndCompileWhenOff) {
    // A build that replaces the program gives it a new GL id, so comparing ids shows whether a
    // rebuild took place.
    const uint32_t drawn = a->programId;
    applyPaneEdit(state, demo, ShaderStage::Fragment, solidFragment("vec4(0.0, 0.0, 1.0, 1.0)"));
    EXPECT_NE(a->programId, drawn) << "auto-recompile is on by default";
    EXPECT_TRUE(a->isLinked());

    editor().autoRecompile = false;
    const uint32_t rebuilt = a->programId;
    // With automatic rebuilding off, the edit still reaches the program's source at once, but the
    // linked program is the one built from the previous text. Source and picture therefore
    // disagree until compileSelected runs, which then meets the error.
    applyPaneEdit(state, demo, ShaderStage::Fragment, Broken);
    EXPECT_EQ(a->fragmentSource, Broken);
    EXPECT_EQ(a->programId, rebuilt);
    EXPECT_TRUE(a->isLinked()) << "nothing is rebuilt until Compile";
    compileSelected(state, demo);
    EXPECT_FALSE(a->isLinked());
}

TEST_F(ShaderCommands, ABrokenEditMarksItsLineAndKeepsTheLastGoodProgramWhenAskedTo) {
    const uint32_t drawn = a->programId;
    editor().keepLastGoodProgram = true;
    // The failed build is not swapped in: the id and the linked state stay those of the old
    // program, while the source and the log belong to the new text. Code that reads isLinked alone
    // cannot tell that the current text is broken; report.keptLastGood says so.
    applyPaneEdit(state, demo, ShaderStage::Fragment, Broken);
    EXPECT_TRUE(a->isLinked());
    EXPECT_EQ(a->programId, drawn) << "the last program that linked still draws";
    EXPECT_EQ(a->fragmentSource, Broken) << "the edited text is kept";
    EXPECT_TRUE(editor().report.keptLastGood);
    EXPECT_NE(a->compileLog.find("nothing"), std::string::npos) << a->compileLog;
    ASSERT_EQ(editor().fragmentEditor.errorMarkers().count(3), 1u) << a->compileLog;
    ASSERT_FALSE(editor().report.fragment.empty());
    EXPECT_EQ(editor().report.fragment.front().line, 4);

    // A text that builds must clear all that the failure left behind: the kept flag, the marker
    // and the old log.
    applyPaneEdit(state, demo, ShaderStage::Fragment, Red);
    EXPECT_FALSE(editor().report.keptLastGood);
    EXPECT_TRUE(editor().fragmentEditor.errorMarkers().empty());
    EXPECT_EQ(a->compileLog, CompileSuccessMessage);

    editor().keepLastGoodProgram = false;
    applyPaneEdit(state, demo, ShaderStage::Fragment, Broken);
    EXPECT_FALSE(a->isLinked()) << "off by default: the failed program replaces the old one";
    EXPECT_FALSE(editor().report.keptLastGood);
    EXPECT_EQ(editor().fragmentEditor.errorMarkers().count(3), 1u);
}

// An imported shader's Common code is one program the passes include: an edit of it rebuilds
// every pass, with or without keeping the last good program, and each pane marks only the
// errors on its own lines.
TEST_F(ShaderCommands, AnEditOfTheSharedSourceRebuildsEveryPassAndEachPaneMarksItsOwnLines) {
    // The import adds three programs behind a and b: Common at index 2, then the buffer and image
    // passes. The checks below rely on that order.
    const auto shaders = parseShaderToyDocument(R"({"Shader": {"info": {"name": "Lit"}, "renderpass": [
        {"type": "common", "code": "float level() { return 1.0; }\n"},
        {"type": "buffer", "outputs": [{"id": 257, "channel": 0}], "code": "void mainImage(out vec4 o, in vec2 p) { o = vec4(level()); }"},
        {"type": "image", "code": "void mainImage(out vec4 o, in vec2 p)\n{\n    o = vec4(level(), 0.0, 0.0, 1.0);\n}\n"}]}})");
    addShaderToyImport(demo, buildShaderToyImport(demo, shaders, 10.0f, {}));
    ASSERT_EQ(demo.shaders.size(), 5u);  // a, b and the import's three
    ShaderProgram& common = *demo.shaders[2];
    ASSERT_EQ(common.fragmentFilename, "resources/lit_common.frag");
    std::vector<ShaderProgram*> passes;
    for (auto& program : demo.shaders)
        if (program->common == &common) passes.push_back(program.get());
    ASSERT_EQ(passes.size(), 2u);
    const int commonIndex = indexOfObject(demo.shaders, &common);
    const int imageIndex = indexOfObject(demo.shaders, passes[1]);

    // Both settings run over the same programs. Each round therefore ends with Common and the
    // image pass repaired, since the next one starts by expecting all passes to link.
    for (const bool keepLastGood : {false, true}) {
        SCOPED_TRACE(keepLastGood ? "keeping the last good program" : "replacing it");
        editor().keepLastGoodProgram = keepLastGood;
        selectProgram(state, demo, commonIndex);
        // The link counts are taken just before the edit and compared with greater-than, so the
        // test asks that every pass was linked again and not how many times.
        std::vector<uint32_t> links;
        for (ShaderProgram* pass : passes) links.push_back(pass->linkCount());
        applyPaneEdit(state, demo, ShaderStage::Fragment, "float level() { return 0.5; }\n");
        for (std::size_t i = 0; i < passes.size(); ++i) {
            EXPECT_GT(passes[i]->linkCount(), links[i]) << passes[i]->fragmentFilename;
            EXPECT_TRUE(passes[i]->isLinked()) << passes[i]->compileLog;
        }
        EXPECT_EQ(common.compileLog, CompileSuccessMessage);

        // An error on Common's third line: marked there in Common's pane, and listed in a pass's
        // report under Common's file name, on none of the pass's lines.
        applyPaneEdit(state, demo, ShaderStage::Fragment, "float level()\n{\n    return nothing;\n}\n");
        EXPECT_EQ(editor().fragmentEditor.errorMarkers().count(2), 1u) << common.compileLog;
        EXPECT_NE(common.compileLog.find("resources/lit_common.frag:3: "), std::string::npos) << common.compileLog;
        for (ShaderProgram* pass : passes)
            EXPECT_NE(pass->compileLog.find("resources/lit_common.frag:3: "), std::string::npos) << pass->compileLog;
        selectProgram(state, demo, imageIndex);
        EXPECT_TRUE(editor().fragmentEditor.errorMarkers().empty());
        if (!keepLastGood) {  // else the pass's Errors show its log: the last good program is still built
            ASSERT_FALSE(editor().report.fragment.empty());
            // Calling rfind with position 0 can match only at the very start, so this asks whether
            // the message begins with Common's file name and line.
            EXPECT_EQ(editor().report.fragment.front().text.rfind("resources/lit_common.frag:3: ", 0), 0u)
                << editor().report.fragment.front().text;
        }

        // The pass's own error is marked on its own line.
        selectProgram(state, demo, commonIndex);
        // Common has to build again before the pass is broken. Otherwise its error would still be
        // in the pass's build, and the marker checked below would not show how the pass's own
        // lines are counted.
        applyPaneEdit(state, demo, ShaderStage::Fragment, "float level() { return 1.0; }\n");
        selectProgram(state, demo, imageIndex);
        applyPaneEdit(state, demo, ShaderStage::Fragment,
                      "void mainImage(out vec4 o, in vec2 p)\n{\n    o = vec4(level() + nothing);\n}\n");
        EXPECT_EQ(editor().fragmentEditor.errorMarkers().count(2), 1u) << passes[1]->compileLog;
        applyPaneEdit(state, demo, ShaderStage::Fragment,
                      "void mainImage(out vec4 o, in vec2 p) { o = vec4(level()); }");
        EXPECT_TRUE(passes[1]->isLinked()) << passes[1]->compileLog;
    }

    // "Load" of the Common program takes its file and rebuilds the passes with it.
    test::writeFile("resources/default.vert", std::string(DefaultVertexSource));
    test::writeFile("resources/lit_common.frag", "float level() { return 0.25; }\n");
    selectProgram(state, demo, commonIndex);
    const uint32_t links = passes[0]->linkCount();
    loadSelected(state, demo);
    EXPECT_EQ(common.fragmentSource, "float level() { return 0.25; }\n");
    EXPECT_GT(passes[0]->linkCount(), links);
    EXPECT_TRUE(passes[0]->isLinked()) << passes[0]->compileLog;
}

TEST_F(ShaderCommands, AVertexErrorIsMarkedInTheVertexPane) {
    // Assigning a vec3 to gl_Position fails on the fifth line, because the fourth is empty. The
    // marker is expected at index 4, and the fragment pane must stay clear.
    applyPaneEdit(state, demo, ShaderStage::Vertex,
                  "#version 150\nin vec3 vp;\nvoid main() {\n\n  gl_Position = vp;\n}\n");
    EXPECT_EQ(editor().vertexEditor.errorMarkers().count(4), 1u);
    EXPECT_TRUE(editor().fragmentEditor.errorMarkers().empty());
    ShaderMessage located;
    for (const ShaderMessage& message : editor().report.vertex)
        if (message.line > 0) located = message;
    goToMessage(state, ShaderStage::Vertex, located);
    EXPECT_EQ(editor().vertexEditor.getCursorPosition().line, 4);
    EXPECT_EQ(editor().requestedTab, ShaderStage::Vertex);
}

TEST_F(ShaderCommands, TextsThatDoNotFitAreRefusedNotCut) {
    // Whatever the limit is, this text exceeds it, because the run of x alone already fills the
    // capacity. The extra characters sit in a comment, so length is the only thing that can be
    // wrong with it.
    std::string huge = Red + "//" + std::string(SourceBufferCapacity, 'x');
    applyPaneEdit(state, demo, ShaderStage::Fragment, huge);
    EXPECT_EQ(a->fragmentSource, Red);
    EXPECT_EQ(editor().fragmentEditor.getText(), Red) << "the pane goes back to the text it had";
    EXPECT_NE(currentStatus().find("400000"), std::string::npos) << currentStatus();

    // These calls test both ends of the allowed length: 256 characters are refused, an empty name
    // is refused with its own message, and 255 are accepted. A refused name leaves the program's
    // file name as it was.
    EXPECT_FALSE(renameSourceFile(state, demo, ShaderStage::Fragment, std::string(256, 'n')));
    EXPECT_EQ(a->fragmentFilename, "resources/a.frag");
    EXPECT_FALSE(renameSourceFile(state, demo, ShaderStage::Fragment, ""));
    EXPECT_EQ(currentStatus(), "A shader needs a file name");
    EXPECT_TRUE(renameSourceFile(state, demo, ShaderStage::Fragment, std::string(255, 'n')));
    EXPECT_EQ(a->fragmentFilename.size(), 255u);

    // Writing the field directly goes round the length check in renameSourceFile. fillNameBuffer
    // must then refuse to open the dialog on a shortened name, since confirming it would rename
    // the file. Each stage is judged by itself, so the vertex name still fills its buffer.
    a->fragmentFilename = std::string(300, 'n');
    EXPECT_FALSE(fillNameBuffer(state, demo, ShaderStage::Fragment)) << "the dialog would show a cut name";
    EXPECT_TRUE(fillNameBuffer(state, demo, ShaderStage::Vertex));
    EXPECT_STREQ(editor().vertexNameBuffer.data(), a->vertexFilename.c_str());
}

TEST_F(ShaderCommands, LoadTakesBothFilesOrNothing) {
    const std::string fromDisk = solidFragment("vec4(0.0, 0.0, 1.0, 1.0)");
    // The fragment file is readable but resources/default.vert does not exist yet. Taking only the
    // half that can be read would pair texts that were never saved together, so the program keeps
    // both old ones.
    test::writeFile("resources/a.frag", fromDisk);
    loadSelected(state, demo);
    EXPECT_EQ(a->fragmentSource, Red) << "the vertex file is missing";
    EXPECT_NE(currentStatus().find("Cannot read resources/default.vert"), std::string::npos) << currentStatus();

    test::writeFile("resources/default.vert", std::string(DefaultVertexSource));
    // A load replaces the texts and the log but leaves the drawn program in place, so the id must
    // be unchanged. Loading a Common source differs in that it does rebuild the passes that
    // include it.
    const uint32_t drawn = a->programId;
    loadSelected(state, demo);
    EXPECT_EQ(a->fragmentSource, fromDisk);
    EXPECT_EQ(editor().fragmentEditor.getText(), fromDisk);
    EXPECT_EQ(a->compileLog, CompileSuccessMessage);
    EXPECT_EQ(a->programId, drawn) << "the picture changes only at the next rebuild";

    // One character over the capacity is enough for the file to be refused, and the text from the
    // previous load stays.
    test::writeFile("resources/a.frag", std::string(SourceBufferCapacity + 1, ' '));
    loadSelected(state, demo);
    EXPECT_EQ(a->fragmentSource, fromDisk);

    // A binary project may carry names that leave the folder; Load never reads through them.
    test::writeFile("../outside.frag", solidFragment("vec4(1.0)"));
    // The name begins inside resources but resolves to ../outside.frag. Looking only at how the
    // name starts would let it through; the dots have to be worked out first.
    a->fragmentFilename = "resources/../../outside.frag";
    loadSelected(state, demo);
    EXPECT_EQ(a->fragmentSource, fromDisk);
    EXPECT_NE(currentStatus().find("outside the project folder"), std::string::npos) << currentStatus();
    std::filesystem::remove("../outside.frag");
}

// A mainImage shader from a collection saved with a byte-order mark: it loads without the mark,
// and its error is marked on the line the pane shows, with the header in front or not.
TEST_F(ShaderCommands, APastedMainImageFileLoadsWithoutItsMarkAndItsErrorsStayOnTheirLines) {
    const std::string text = "void mainImage(out vec4 c, in vec2 p)\n{\n    c = nothing;\n}\n";
    test::writeFile("resources/default.vert", std::string(DefaultVertexSource));
    // The three bytes in front are the UTF-8 byte-order mark. Source and pane must equal the text
    // without them, or the invisible bytes would reach the compiler and be part of what the pane
    // holds.
    test::writeFile("resources/a.frag", "\xEF\xBB\xBF" + text);
    loadSelected(state, demo);
    EXPECT_EQ(a->fragmentSource, text);
    EXPECT_EQ(editor().fragmentEditor.getText(), text);
    EXPECT_EQ(editor().fragmentEditor.errorMarkers().count(2), 1u) << a->compileLog;

    addShaderToyHeaderToSelected(state, demo);
    compileSelected(state, demo);
    // The header becomes part of the pane's text and pushes the shader down by as many lines as it
    // has newlines. With a header of ten lines, the error that was at index 2 would be marked at
    // index 12.
    const int headerLines = static_cast<int>(std::count(ShaderToyHeader.begin(), ShaderToyHeader.end(), '\n'));
    EXPECT_EQ(editor().fragmentEditor.errorMarkers().count(headerLines + 2), 1u) << a->compileLog;

    applyPaneEdit(state, demo, ShaderStage::Fragment,
                  withShaderToyHeader("void mainImage(out vec4 c, in vec2 p)\n{\n    c = vec4(1.0);\n}\n"));
    compileSelected(state, demo);
    EXPECT_TRUE(a->isLinked()) << a->compileLog;
    EXPECT_TRUE(editor().fragmentEditor.errorMarkers().empty());
}

TEST_F(ShaderCommands, SaveWritesBothFilesAndAFailureSaysSo) {
    saveSelected(state, demo);
    EXPECT_EQ(test::readFile("resources/a.frag"), Red);
    EXPECT_EQ(test::readFile("resources/default.vert"), DefaultVertexSource);

    // The new name leaves the project folder, so the save must fail with a message. The pane's
    // text is untouched by the failure and can still be saved under another name.
    a->fragmentFilename = "../outside.frag";
    saveSelected(state, demo);
    EXPECT_NE(currentStatus().find("Save failed"), std::string::npos) << currentStatus();
    EXPECT_EQ(editor().fragmentBuffer, Red);
}

TEST_F(ShaderCommands, AddShaderToyHeaderPutsTheHeaderInFrontWithoutRebuilding) {
    const uint32_t drawn = a->programId;
    // Adding the header is a change of text only: source and pane agree on the result, while the
    // program that was linked before keeps drawing until something asks for a build.
    addShaderToyHeaderToSelected(state, demo);
    EXPECT_EQ(a->fragmentSource, std::string(ShaderToyHeader) + Red);
    EXPECT_EQ(editor().fragmentEditor.getText(), a->fragmentSource);
    EXPECT_EQ(a->programId, drawn);
}

TEST_F(ShaderCommands, AFileChangedOnDiskReloadsUnlessThePaneHoldsUnsavedEdits) {
    // Saving first gives the check a file that matches the program, so the write below counts as a
    // change made outside while the pane has no unsaved edits.
    saveSelected(state, demo);
    const std::string blue = solidFragment("vec4(0.0, 0.0, 1.0, 1.0)");
    test::writeFile("resources/a.frag", blue + "// from another editor\n");
    // The clock is passed in by the test, in milliseconds, so no waiting is needed. A check 100
    // after the last one is skipped, while a step of 1000 is long enough for files to be looked at
    // again.
    uint32_t now = 5000;
    checkExternalChanges(state, demo, now);
    EXPECT_EQ(a->fragmentSource, blue + "// from another editor\n");
    EXPECT_EQ(editor().fragmentEditor.getText(), a->fragmentSource);
    EXPECT_TRUE(a->isLinked());

    checkExternalChanges(state, demo, now += 100);  // too soon: nothing is read
    // Now both sides have moved away from the saved text: the pane holds Red and the file holds
    // blue. The check may not choose between them, so it leaves the source alone and records a
    // conflict with its path and stage.
    applyPaneEdit(state, demo, ShaderStage::Fragment, Red);
    test::writeFile("resources/a.frag", blue);
    checkExternalChanges(state, demo, now += 1000);
    EXPECT_EQ(a->fragmentSource, Red) << "unsaved edits are never overwritten";
    EXPECT_NE(currentStatus().find("resources/a.frag changed on disk"), std::string::npos) << currentStatus();
    ASSERT_EQ(sourceConflicts(demo).size(), 1u) << "a lasting mark";
    EXPECT_EQ(sourceConflicts(demo)[0].path, "resources/a.frag");
    EXPECT_EQ(sourceConflicts(demo)[0].stage, ShaderStage::Fragment);
}

// Edit a program, change its file with another editor, save: the outside change is never
// written over unseen; the user chooses, and the program's own writes are never taken for
// outside changes.
TEST_F(ShaderCommands, ASaveHoldsBackAFileChangedOnDiskUntilTheUserChooses) {
    saveSelected(state, demo);
    uint32_t now = 5000;
    checkExternalChanges(state, demo, now);
    const std::string green = solidFragment("vec4(0.0, 1.0, 0.0, 1.0)");
    const std::string theirs = solidFragment("vec4(0.5, 0.5, 0.5, 1.0)") + "// theirs\n";

    // Saved before the window looked at the file again: the save itself notices.
    applyPaneEdit(state, demo, ShaderStage::Fragment, green);
    test::writeFile("resources/a.frag", theirs);
    // The return value lists the files that were not written. Only the file changed outside is
    // held back, and an empty list is how the later calls show that everything was saved.
    EXPECT_EQ(saveJsonProject(demo, "content.dat.json", true), std::vector<std::string>{"resources/a.frag"});
    EXPECT_EQ(test::readFile("resources/a.frag"), theirs) << "the outside change was overwritten";
    EXPECT_EQ(test::readFile("resources/default.vert"), DefaultVertexSource) << "the rest is saved";
    EXPECT_EQ(heldBackSourceFiles(demo), std::vector<std::string>{"resources/a.frag"});

    // Saving the selected program obeys the same rule as saving the project: asking a second time
    // does not force the file through. The conflict also outlives the next check.
    saveSelected(state, demo);
    EXPECT_EQ(test::readFile("resources/a.frag"), theirs);
    EXPECT_NE(currentStatus().find("Not saved: resources/a.frag"), std::string::npos) << currentStatus();
    checkExternalChanges(state, demo, now += 1000);
    EXPECT_EQ(sourceConflicts(demo).size(), 1u) << "the mark lasts";
    EXPECT_EQ(a->fragmentSource, green);

    // Choosing the program's text clears the conflict and lets the next save overwrite the file.
    // The choice itself writes nothing, so a save has to follow before green is on disk.
    keepMine(*a, ShaderStage::Fragment);
    EXPECT_TRUE(sourceConflicts(demo).empty());
    EXPECT_TRUE(saveJsonProject(demo, "content.dat.json", true).empty());
    EXPECT_EQ(test::readFile("resources/a.frag"), green);
    // The status is emptied so that the search below can only find a message set by the check that
    // follows, not one left from earlier steps.
    setStatus("");
    checkExternalChanges(state, demo, now += 1000);
    EXPECT_EQ(currentStatus().find("changed on disk"), std::string::npos) << "our own save: " << currentStatus();
    EXPECT_EQ(a->fragmentSource, green);

    // Reload from disk: the program and its pane take the other editor's text.
    applyPaneEdit(state, demo, ShaderStage::Fragment, Red);
    test::writeFile("resources/a.frag", theirs);
    checkExternalChanges(state, demo, now += 1000);
    ASSERT_EQ(sourceConflicts(demo).size(), 1u);
    // The opposite choice drops the unsaved Red. Source and pane both take the file's text and the
    // program is rebuilt from it, which leaves nothing in conflict.
    reloadFromDisk(state, demo, *a, ShaderStage::Fragment);
    EXPECT_TRUE(sourceConflicts(demo).empty());
    EXPECT_EQ(a->fragmentSource, theirs);
    EXPECT_EQ(editor().fragmentEditor.getText(), theirs);
    EXPECT_TRUE(a->isLinked()) << a->compileLog;

    // Saves of edits, with nothing changed outside, write and say nothing of changes on disk.
    for (int i = 0; i < 3; ++i) {
        const std::string edit = solidFragment("vec4(0.0, 0.0, 0.0, 1.0)") + "// edit " + std::to_string(i) + "\n";
        applyPaneEdit(state, demo, ShaderStage::Fragment, edit);
        if (i == 1) saveSelected(state, demo);
        else EXPECT_TRUE(saveJsonProject(demo, "content.dat.json", true).empty());
        EXPECT_EQ(test::readFile("resources/a.frag"), edit);
        setStatus("");
        checkExternalChanges(state, demo, now += 1000);
        EXPECT_EQ(currentStatus(), "") << "edit " << i;
        EXPECT_TRUE(sourceConflicts(demo).empty());
    }
}

TEST_F(ShaderCommands, NumbersPanelRewritesLiteralsAndRebuilds) {
    const std::string annotated =
        "#version 150\nout vec4 fragColor;\nvoid main() {\n"
        "    float k = 0.5; // @k=[0:2]\n"
        "    fragColor = vec4(0.2, 0.4,0.8, 1.0); // @colour=[0:1]\n}\n";
    applyPaneEdit(state, demo, ShaderStage::Fragment, annotated);
    // Opening the panel scans the current text. Two annotated lines give two rows, k first and the
    // colour second; the fourth component of the colour line is not part of the triple rewritten
    // below.
    toggleConstants(editor());
    const std::vector<NumberRow> rows = numberRows(editor().constants);
    ASSERT_EQ(rows.size(), 2u);
    const uint32_t before = a->programId;
    const float rgb[3] = {1.0f, 0.25f, 0.0f};
    setColourRow(state, demo, rows[1], rgb);
    // The three values are written with three decimals and joined by bare commas, so the space
    // after the first comma of the old text is gone. The fourth literal and its spacing are left
    // as they were.
    EXPECT_NE(a->fragmentSource.find("vec4(1.000,0.250,0.000, 1.0)"), std::string::npos) << a->fragmentSource;
    EXPECT_EQ(editor().fragmentEditor.getText(), a->fragmentSource);
    // The rewrite changed the length of the literals, 0.2 becoming 1.000 for example, so positions
    // from the earlier scan no longer fit the text. The flag says so, and the test scans again
    // before it writes another constant.
    EXPECT_TRUE(editor().constantsDirty);
    EXPECT_NE(a->programId, before);

    editor().constants = scanConstants(editor().fragmentBuffer);
    setConstant(state, demo, numberRows(editor().constants)[0].constants[0], 1.25f);
    EXPECT_NE(a->fragmentSource.find("float k = 1.250;"), std::string::npos) << a->fragmentSource;
}

TEST_F(ShaderCommands, UniformEditsFollowTheLinkedProgram) {
    applyPaneEdit(state, demo, ShaderStage::Fragment,
                  "#version 150\nuniform float glow;\nout vec4 fragColor;\nvoid main() { fragColor = vec4(glow); }\n");
    // The new definition is the third, after the two from SetUp. The shader has no uniform of its
    // placeholder name, so it is not found until the rename to glow, which the linked program does
    // use.
    addUntitledUniform(demo, *a);
    ASSERT_EQ(a->uniformDefs.size(), 3u);
    EXPECT_FALSE(uniformFound(*a->uniformDefs[2]));
    EXPECT_TRUE(uniformFound(*a->uniformDefs[1])) << "camera names count as found";
    renameUniform(demo, *a, 2, "glow");
    EXPECT_TRUE(uniformFound(*a->uniformDefs[2])) << "a rename looks the location up again";
    // The set has three axes but only two definitions are added, since camera_up_y exists already:
    // 3 + 2 = 5. Adding a set therefore never makes a second definition of one name.
    addCameraUniforms(demo, *a, CameraDefinitionSet::UpVector);
    EXPECT_EQ(a->uniformDefs.size(), 5u) << "camera_up_y was there already";
    deleteUniform(demo, *a, 0);
    EXPECT_EQ(a->uniformDefs[0]->name, "camera_up_y");
}

TEST(ShaderNumberRows, AnnotatedConstantsOnOneLineShareARow) {
    const auto constants = scanConstants(
        "float a = 1.0; // @a=[0:1]\n"
        "float b = 2.0;\n"
        "vec3 c = vec3(0.1, 0.2, 0.3); // @c=[0:1]\n"
        "vec2 d = vec2(0.5, 0.6); // @d\n"
        "float e = 3.0; float f = 4.0; // @ef=[0:9]\n");
    // Numbers are counted through the whole text, annotated or not. The plain b takes index 1 and
    // appears in no row; c holds 2 to 4, d holds 5 and 6, and the two statements on the last line
    // share 7 and 8. The digit in vec3 is part of a type name and is not counted.
    const std::vector<std::vector<std::size_t>> expected = {{0}, {2, 3, 4}, {5, 6}, {7, 8}};
    const std::vector<NumberRow> rows = numberRows(constants);
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].constants, expected[i]) << "row " << i;
    EXPECT_FALSE(rows[0].hasColour());
    EXPECT_TRUE(rows[1].hasColour());
    EXPECT_TRUE(numberRows(scanConstants("float a = 1.0;\nfloat b = 2.0;\n")).empty());
}

}  // namespace
}  // namespace velloran

namespace velloran {
namespace {

// An annotated float uniform typed into the source is defined at once, with the annotation's
// range; a name the program already defines keeps its own definition.
TEST_F(ShaderCommands, AnAnnotatedUniformInTheSourceIsDefinedAtOnce) {
    // Both uniforms are used in main because a driver may drop an unused one, which would then
    // have no location. The program already defines speed with a range up to 5, so its annotation
    // of 0 to 1 must change nothing.
    const std::string source =
        "#version 150\nout vec4 fragColor;\nuniform float amount; // @amount=[0:4]\n"
        "uniform float speed; // @speed=[0:1]\n"
        "void main() { fragColor = vec4(amount * speed); }\n";
    const uint64_t before = demo.revision;
    applyPaneEdit(state, demo, ShaderStage::Fragment, source);
    ASSERT_EQ(a->uniformDefs.size(), 3u);
    const UniformDef& amount = *a->uniformDefs[2];
    EXPECT_EQ(amount.name, "amount");
    EXPECT_EQ(amount.minValue, 0.0f);
    EXPECT_EQ(amount.maxValue, 4.0f);
    EXPECT_EQ(amount.defaultValue, 0.0f);
    // A location of zero or more shows the order of work: the definition is added before the
    // build, and the build then looks it up. Added afterwards, it would stay unfound until the
    // next edit.
    EXPECT_GE(amount.location, 0) << "the build that followed found it";
    EXPECT_EQ(a->uniformDefs[0]->maxValue, 5.0f) << "speed keeps its own range";
    EXPECT_GT(demo.revision, before);

    // The added newline makes this a real edit, so the source is examined again. Both names are
    // defined by now and the count stays at three.
    applyPaneEdit(state, demo, ShaderStage::Fragment, source + "\n");
    EXPECT_EQ(a->uniformDefs.size(), 3u) << "defined once";
}

}  // namespace
}  // namespace velloran
