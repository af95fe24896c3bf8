// What the Rocket window's buttons do to the project, without a window.
#include <gtest/gtest.h>

#include "editor/EventCommands.h"
#include "editor/RocketCommands.h"
#include "persistence/RocketFiles.h"
#include "persistence/WholeFile.h"
#include "project/Demo.h"
#include "project/RocketTracks.h"
#include "tests/support/TestSupport.h"
#include "timeline/Event.h"

using namespace velloran;
using namespace velloran::test;

namespace {

// Each test starts from an empty project and a history reset to it, then calls the commands that
// the window's buttons use. The commands change the project and record each change in the history,
// so the tests judge them by the resulting keys or settings and by what undo brings back. keys()
// reads a track that must exist, since it dereferences the lookup unchecked.
struct RocketCommands : ::testing::Test {
    Demo demo;
    EditorState state;
    RocketCommands() { state.history.reset(demo); }
    std::vector<TrackKey> keys(const std::string& track) { return keysOfList(*rocketTrack(demo, track), 8); }
};

}  // namespace

TEST_F(RocketCommands, KeysAreSetMovedAndDeletedOnTheRowGridEachOneUndo) {
    ASSERT_TRUE(addRocketTrack(state, demo, "cam:x"));
    EXPECT_FALSE(addRocketTrack(state, demo, "cam:x")) << "a name taken";
    EXPECT_FALSE(addRocketTrack(state, demo, ""));
    setTrackKey(state, demo, "cam:x", 8, 2.0f, RocketLinear);
    setTrackKey(state, demo, "cam:x", 0, 1.0f, RocketStep);
    setTrackKey(state, demo, "cam:x", 8, 3.0f, RocketRamp);   // the row's key is replaced
    setTrackKey(state, demo, "cam:x", -1, 3.0f, RocketRamp);  // refused: rows start at 0
    // Keys come back in row order, although row 8 was set before row 0. The last number is the
    // interpolation: 0 step, 1 linear, 2 smooth, 3 ramp.
    EXPECT_EQ(keys("cam:x"), (std::vector<TrackKey>{{0, 1.0f, 0}, {8, 3.0f, 3}}));
    setTrackKeyRow(state, demo, "cam:x", 0, 8);  // onto the other key: it replaces it
    EXPECT_EQ(keys("cam:x"), (std::vector<TrackKey>{{8, 1.0f, 0}}));
    // The 0 is the key's place in the list, not its row: the one key left is on row 8.
    deleteTrackKey(state, demo, "cam:x", 0);
    EXPECT_TRUE(keys("cam:x").empty());
    // Refused calls leave no entry: the taken name, the empty name and row -1 are not among the
    // six.
    EXPECT_EQ(state.history.undoCount(), 6u) << "the new track, four key edits and a delete";
    // Takes back the delete, the move, the ramp that replaced row 8 and the key on row 0, which
    // leaves the first linear key. Two more undos remove that key and then the track.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(state.history.undo(demo));
    EXPECT_EQ(keys("cam:x"), (std::vector<TrackKey>{{8, 2.0f, 1}}));
    ASSERT_TRUE(state.history.undo(demo));
    ASSERT_TRUE(state.history.undo(demo));
    EXPECT_EQ(rocketTrack(demo, "cam:x"), nullptr);
}

TEST_F(RocketCommands, SettingsBindingsAndTheEventManagersRows) {
    setRocketServing(state, demo, true);
    setRocketServeAddress(state, demo, "127.0.0.1");
    // An address equal to the default is stored as no address; host() gives the one in effect.
    EXPECT_FALSE(demo.live.rocket.serve->address) << "the default typed out stays the default";
    setRocketServeAddress(state, demo, "0.0.0.0");
    EXPECT_EQ(demo.live.rocket.serve->host(), "0.0.0.0");
    setRowsPerBeat(state, demo, 0);
    // 0 rows per beat is raised to 1.
    EXPECT_EQ(demo.live.rocket.rowsPerBeat, 1);
    EXPECT_TRUE(addRocketBinding(state, demo, {"intro", "speed", "cam:speed"}));
    EXPECT_FALSE(addRocketBinding(state, demo, {"intro", "speed", "cam:speed"})) << "made already";
    EXPECT_FALSE(addRocketBinding(state, demo, {"intro", "", "t"}));
    removeRocketBinding(state, demo, 0);
    EXPECT_TRUE(demo.live.rocket.bindings.empty());
    setRocketServing(state, demo, false);
    // Brings back the serving settings that switching off had removed.
    ASSERT_TRUE(state.history.undo(demo));
    EXPECT_TRUE(demo.live.rocket.serve);

    for (const char* name : {"cam:x", "cam:y", "fade", "fx:glow"}) addRocketTrack(state, demo, name);
    std::map<std::string, UniformDef> definitions;
    const std::vector<VariableRow> rows = cameraRows(*findRocketTracks(demo), definitions, false);
    ASSERT_EQ(rows.size(), 4u) << "an event without an effect lists its variables";
    // A heading stands on the first row of a group. "cam:y" repeats the group above it and "fade"
    // has none, so both are empty.
    const char* headings[] = {"cam", "", "", "fx"};
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].heading, headings[i]) << rows[i].key;
}

TEST_F(RocketCommands, RocketDocumentsGoOutAndComeBackAndBadOnesChangeNothing) {
    ScratchDir dir;
    addRocketTrack(state, demo, "cam:x");
    setTrackKey(state, demo, "cam:x", 4, 0.5f, RocketSmooth);
    const std::string path = dir.file("sync.rocket");
    ASSERT_TRUE(exportRocketFile(demo, path));
    // Changes the key after the export, so the import has something visible to restore.
    setTrackKey(state, demo, "cam:x", 4, 9.0f, RocketStep);
    ASSERT_TRUE(importRocketFile(state, demo, path));
    EXPECT_EQ(keys("cam:x"), (std::vector<TrackKey>{{4, 0.5f, 2}}));
    ASSERT_TRUE(state.history.undo(demo));
    EXPECT_EQ(keys("cam:x"), (std::vector<TrackKey>{{4, 9.0f, 0}})) << "the import is one undo";
    // The key has a row but no value or interpolation. It names an existing track, so a half-done
    // import would show in that track's keys.
    writeFile(dir.file("bad.rocket"), "<sync><tracks><track name=\"cam:x\"><key row=\"1\"/></track></tracks></sync>");
    const std::size_t entries = state.history.undoCount();
    EXPECT_FALSE(importRocketFile(state, demo, dir.file("bad.rocket")));
    EXPECT_FALSE(importRocketFile(state, demo, dir.file("missing.rocket")));
    EXPECT_EQ(state.history.undoCount(), entries);
    EXPECT_EQ(keys("cam:x"), (std::vector<TrackKey>{{4, 9.0f, 0}}));
    // Returns the number of tracks written, here one.
    EXPECT_EQ(exportRocketTrackFiles(demo, dir.path().string(), "sync"), 1);
    // The colon in the track name is written as "-3A", its hex code, in the file name.
    EXPECT_EQ(decodeTrackFile(*readFileIfPresent(dir.file("sync_cam-3Ax.track")), "t"), keys("cam:x"));
}
