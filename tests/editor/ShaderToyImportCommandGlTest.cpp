// File > "Import ShaderToy JSON…" into the open project: one undo entry, nothing on refusal.

#include <gtest/gtest.h>

#include <filesystem>

#include "editor/EditorState.h"
#include "editor/HistoryCommands.h"
#include "editor/ShaderToyImportCommand.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "render/Effect.h"
#include "render/Texture.h"
#include "tests/support/TestSupport.h"
#include "timeline/Event.h"

using namespace velloran;

namespace {

TEST(ShaderToyImportCommand, AddsEveryPassAsOneUndoEntryAndRefusesDamagedFilesUnchanged) {
    test::ScratchDir scratch;
    test::WorkingDirectory inside(scratch.path());
    std::filesystem::create_directories("resources");
    std::filesystem::copy_file(std::string(VELLORAN_TEST_DATA) + "/shadertoy/counter_api.json", "resources/counter.json");
    test::writeFile("resources/rocks.jpg", "not really an image");  // the media the shader names is here
    test::writeFile("resources/broken.json", R"({"Shader": {"renderpass": [{"type": "image"}]}})");

    EditorState state;
    auto demo = Demo::makeDefault();
    attachHistory(state, *demo);
    const std::size_t events = demo->events.size();
    const uint64_t revision = demo->revision;

    const ImportOutcome refused = importShaderToyFile(state, *demo, "resources/broken.json");
    EXPECT_FALSE(refused.added);
    EXPECT_NE(refused.message.find("no \"code\""), std::string::npos) << refused.message;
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

    ASSERT_TRUE(state.history.undo(*demo));
    EXPECT_EQ(demo->events.size(), events);
    EXPECT_EQ(demo->effects.size(), 1u);
    EXPECT_TRUE(demo->textures.empty());
    ASSERT_TRUE(state.history.redo(*demo));
    EXPECT_EQ(demo->effects.size(), 3u);
    EXPECT_EQ(demo->effects[2]->inputEffects.at(0), demo->effects[1].get());
    setProjectEditRecorder(nullptr);
}

}  // namespace
