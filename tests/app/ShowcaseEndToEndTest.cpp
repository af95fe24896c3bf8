#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "tests/app/RunningVelloran.h"

using namespace velloran::test;
using namespace std::chrono_literals;

namespace {

// `velloran` playing a copy of examples/showcase, with its window found.
struct RunningShowcase : RunningVelloran {
    void start() {
        copyShowcase(dir.path());
        launch(30s);
    }

    // Ctrl+S with the project file removed first, waiting until it is written again.
    void save() {
        const auto project = dir.path() / "content.dat.json";
        std::filesystem::remove(project);
        ctrlKey("s");
        ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(project); }, 30s))
            << "content.dat.json was not written; output:\n"
            << output();
        std::this_thread::sleep_for(500ms);  // the file is written whole; let the writer finish
    }
    // Ctrl+S over the file as it is: a save that changes no byte leaves it untouched.
    void saveUnchanged() {
        const auto project = dir.path() / "content.dat.json";
        const auto old = std::filesystem::file_time_type::clock::now() - 1h;
        std::filesystem::last_write_time(project, old);
        ctrlKey("s");
        std::this_thread::sleep_for(3s);
        EXPECT_EQ(std::filesystem::last_write_time(project), old) << "an unchanged project was written again";
    }
};

}  // namespace

// Playing the showcase past the cube's camera flight (beats 24 to 48) and saving without an
// edit gives back the file loaded, byte for byte, however often it is saved while it plays on.
TEST_F(RunningShowcase, SavingAfterPlayingWithoutAnEditGivesBackTheFileLoaded) {
    const std::string loaded = readFile(std::string(VELLORAN_SOURCE_DIR) + "/examples/showcase/content.dat.json");
    start();
    // 130 bpm: beat 30, in the middle of the flight, is about 14 s in.
    std::this_thread::sleep_for(14s);
    ASSERT_TRUE(program->running()) << output();
    ctrlKey("t");
    ASSERT_TRUE(waitFor([&] { return menuBarShown(); }, 30s)) << "no menu bar after Ctrl+T";
    save();
    const std::string first = readFile(dir.file("content.dat.json"));
    EXPECT_TRUE(first == loaded) << "the first save differs:\n" << difference(loaded, first);
    std::this_thread::sleep_for(2s);
    saveUnchanged();
    const std::string second = readFile(dir.file("content.dat.json"));
    EXPECT_TRUE(second == loaded) << "the second save differs:\n" << difference(loaded, second);
    EXPECT_FALSE(std::filesystem::exists(dir.file(".velloran-backup")));
    ctrlKey("q");
    EXPECT_EQ(program->wait(20s), 0) << output();
    EXPECT_FALSE(std::filesystem::exists(dir.file("crash.txt")));
}
