// File > "Import ShaderToy JSON…" into the open project: one undo entry, nothing on refusal.

#include <gtest/gtest.h>

#include <filesystem>

#include <SDL_scancode.h>

#include "audio/AudioSample.h"
#include "editor/EditorState.h"
#include "editor/HistoryCommands.h"
#include "editor/ResourcePicker.h"
#include "editor/ShaderToyImportCommand.h"
#include "persistence/Data.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "project/ProjectFiles.h"
#include "render/Effect.h"
#include "render/Texture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiHarness.h"
#include "timeline/Event.h"

using namespace velloran;

namespace {

// resources/tone.json: a ShaderToy document with an Image pass and a Sound pass.
void writeToneDocument() {
    std::filesystem::create_directories("resources");
    test::writeFile("resources/tone.json", R"({"Shader": {"info": {"name": "Tone"}, "renderpass": [
        {"type": "image", "code": "void mainImage(out vec4 o, in vec2 p) { o = vec4(1.0); }"},
        {"type": "sound", "code": "vec2 mainSound(int s, float t) { return vec2(0.25); }"}]}})");
}

// A one-beat project whose soundtrack is `music`, the user's own.
std::unique_ptr<Demo> demoWithMusic(const std::vector<uint8_t>& music) {
    auto demo = Demo::makeDefault();
    demo->tempo.endBeat = 1.0f;
    demo->music = ByteBuffer(music);
    return demo;
}

TEST(ShaderToyImportCommand, AddsEveryPassAsOneUndoEntryAndRefusesDamagedFilesUnchanged) {
    test::ScratchDir scratch;
    test::WorkingDirectory inside(scratch.path());
    std::filesystem::create_directories("resources");
    std::filesystem::copy_file(std::string(VELLORAN_TEST_DATA) + "/shadertoy/counter_api.json",
                               "resources/counter.json");
    test::writeFile("resources/rocks.jpg", "not really an image");  // the media the shader names is here
    test::writeFile("resources/broken.json", R"({"Shader": {"renderpass": [{"type": "image"}]}})");

    EditorState state;
    auto demo = Demo::makeDefault();
    attachHistory(state, *demo);
    const std::size_t events = demo->events.size();
    const uint64_t revision = demo->revision;

    const ImportOutcome refused = importShaderToyFile(state, *demo, "resources/broken.json");
    EXPECT_FALSE(refused.added);
    EXPECT_NE(refused.message.find("neither \"code\" nor \"filename\""), std::string::npos) << refused.message;
    EXPECT_EQ(demo->revision, revision);
    EXPECT_FALSE(state.history.canUndo());

    const ImportOutcome done = importShaderToyFile(state, *demo, "resources/counter.json");
    ASSERT_TRUE(done.added) << done.message;
    EXPECT_EQ(demo->events.size(), events + 2);
    EXPECT_EQ(demo->effects.size(), 3u);
    // The folder's own file is used; nothing stands in for it.
    ASSERT_EQ(demo->textures.size(), 1u);
    EXPECT_EQ(demo->textures[0]->name, "resources/rocks.jpg");
    EXPECT_EQ(done.message.find("stand-in"), std::string::npos) << done.message;
    EXPECT_EQ(state.history.undoCount(), 1u);
    EXPECT_EQ(state.history.undoLabel(), "Import ShaderToy \"Frame Counter\"");

    ASSERT_TRUE(state.history.undo(*demo));
    EXPECT_EQ(state.history.redoLabel(), "Import ShaderToy \"Frame Counter\"");
    EXPECT_EQ(demo->events.size(), events);
    EXPECT_EQ(demo->effects.size(), 1u);
    EXPECT_TRUE(demo->textures.empty());
    ASSERT_TRUE(state.history.redo(*demo));
    EXPECT_EQ(demo->effects.size(), 3u);
    EXPECT_EQ(demo->effects[2]->inputEffects.at(0), demo->effects[1].get());
    setProjectEditRecorder(nullptr);
}

// A Sound pass replaces the project's soundtrack; undoing the import gives the old one back, so
// a save after it never writes over the user's music.
TEST(ShaderToyImportCommand, TheSoundtrackAnImportReplacesComesBackWithItsUndo) {
    test::ScratchDir scratch;
    test::WorkingDirectory inside(scratch.path());
    writeToneDocument();
    EditorState state;
    const std::vector<uint8_t> users = {'I', 'D', '3', 1, 2, 3};
    auto demo = demoWithMusic(users);
    attachHistory(state, *demo);

    ASSERT_TRUE(importShaderToyFile(state, *demo, "resources/tone.json", SoundtrackAnswer::Replace).added);
    ASSERT_EQ(demo->datas.size(), 1u);
    const std::vector<uint8_t> tone = demo->music.data;
    EXPECT_EQ(std::string(tone.begin(), tone.begin() + 4), "RIFF");
    EXPECT_EQ(demo->datas[0]->buffer.data, tone);
    EXPECT_EQ(state.history.undoCount(), 1u);

    ASSERT_TRUE(state.history.undo(*demo));
    EXPECT_EQ(demo->music.data, users);
    EXPECT_TRUE(demo->datas.empty());
    ASSERT_TRUE(state.history.redo(*demo));
    EXPECT_EQ(demo->music.data, tone);
    ASSERT_EQ(demo->datas.size(), 1u);
    EXPECT_EQ(demo->datas[0]->buffer.data, tone);
    setProjectEditRecorder(nullptr);
}

// File > "Import ShaderToy JSON…" of a document with a Sound pass into a project with music
// asks first. Enter keeps the soundtrack (the pass joins as a sample) and the save leaves the
// music file as it is; "Replace the soundtrack" takes the pass, saved under a name of its own,
// and the music file still stays.
TEST(ShaderToyImportCommand, ImportingSoundIntoAProjectWithMusicAsksAndNeverDestroysTheMusicFile) {
    test::ScratchDir scratch;
    test::WorkingDirectory inside(scratch.path());
    writeToneDocument();
    EditorState state;
    const std::vector<uint8_t> users = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0, 0xFF, 0xFB};
    auto demo = demoWithMusic(users);
    ASSERT_TRUE(saveJsonProject(*demo, "content.dat.json", true).empty());
    const std::string mp3 = test::readFile("resources/music.mp3");
    attachHistory(state, *demo);

    test::UiHarness ui;
    ui.setDraw([&] { drawShaderToyImportPicker(state, *demo); });
    auto importThroughThePicker = [&] {
        requestResourcePicker(state.picker, ShaderToyPickerTitle);
        ui.frames(2);
        ui.clickText("tone.json");
        ui.clickText("OK");
        ui.frames(2);
    };

    importThroughThePicker();
    ASSERT_TRUE(ui.findText(SoundtrackQuestionTitle)) << "no question before replacing the music";
    EXPECT_EQ(demo->music.data, users);
    EXPECT_TRUE(demo->effects.size() == 1u) << "imported before the answer";
    ui.pressKey(SDL_SCANCODE_RETURN);
    ui.frames(2);
    EXPECT_FALSE(ui.findText(SoundtrackQuestionTitle));
    EXPECT_EQ(demo->music.data, users) << "the default answer replaced the soundtrack";
    ASSERT_EQ(demo->audioSamples.size(), 1u) << "the Sound pass is not kept as a sample";
    const std::vector<uint8_t>& sample = demo->audioSamples[0]->audioBuffer.data;
    EXPECT_EQ(std::string(sample.begin(), sample.begin() + 4), "RIFF");
    EXPECT_GT(demo->effects.size(), 1u);
    ASSERT_TRUE(saveJsonProject(*demo, "content.dat.json", true).empty());
    EXPECT_EQ(test::readFile("resources/music.mp3"), mp3);
    EXPECT_FALSE(std::filesystem::exists("resources/music.wav"));

    importThroughThePicker();
    ui.clickText(ReplaceSoundtrackLabel);
    ui.frames(2);
    ASSERT_EQ(std::string(demo->music.data.begin(), demo->music.data.begin() + 4), "RIFF");
    ASSERT_TRUE(saveJsonProject(*demo, "content.dat.json", true).empty());
    EXPECT_EQ(test::readFile("resources/music.mp3"), mp3) << "the replaced soundtrack's file was written over";
    const std::string wav = test::readFile("resources/music.wav");
    EXPECT_TRUE(std::vector<uint8_t>(wav.begin(), wav.end()) == demo->music.data);
    EXPECT_TRUE(loadJsonProject("content.dat.json")->music.data == demo->music.data)
        << "the WAV soundtrack does not load back";
    setProjectEditRecorder(nullptr);
}

}  // namespace
