#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "tests/support/TestSupport.h"
#include "tests/support/X11Window.h"

using namespace velloran::test;
using namespace std::chrono_literals;

namespace {

const char* const Title = "Velloran :: 0.10";
constexpr int MenuBarRows = 16;

bool isDark(Rgba c) { return c.r < 100 && c.g < 100 && c.b < 100; }

// `velloran` playing a copy of examples/showcase, with its window found.
struct RunningShowcase : ::testing::Test {
    ScratchDir dir;
    X11Session x;
    std::unique_ptr<ChildProcess> program;
    Window window = 0;

    void start() {
        ASSERT_TRUE(x.ok()) << "no X display (run under xvfb-run)";
        std::filesystem::copy(std::string(VELLORAN_SOURCE_DIR) + "/examples/showcase", dir.path(),
                              std::filesystem::copy_options::recursive);
        program = std::make_unique<ChildProcess>(binaryPath("velloran"), std::vector<std::string>{}, dir.path(),
                                                 dir.file("output.txt"));
        auto found = x.waitForWindow(Title, 30s);
        ASSERT_TRUE(found) << "no window titled " << Title << "; output:\n" << output();
        window = *found;
    }

    std::string output() const { return readFile(dir.file("output.txt")); }

    void ctrlKey(const std::string& key) {
        int rc = 0;
        runCommand("xdotool windowfocus --sync " + std::to_string(window) + " keydown ctrl sleep 0.2 key " + key +
                       " sleep 0.2 keyup ctrl",
                   &rc);
        ASSERT_EQ(rc, 0) << "xdotool failed";
    }

    bool menuBarShown() {
        for (int column : {4, 700, 1275})
            for (int row : {0, MenuBarRows / 2, MenuBarRows - 1})
                if (!isDark(x.pixel(window, column, row))) return false;
        return true;
    }

    // Ctrl+S, waiting until the project file was written again.
    void save() {
        const auto project = dir.path() / "content.dat.json";
        const auto old = std::filesystem::file_time_type::clock::now() - 1h;
        std::filesystem::last_write_time(project, old);
        ctrlKey("s");
        ASSERT_TRUE(waitFor([&] { return std::filesystem::last_write_time(project) != old; }, 30s))
            << "content.dat.json was not written; output:\n" << output();
        std::this_thread::sleep_for(500ms);  // the file is written whole; let the writer finish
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
    save();
    const std::string second = readFile(dir.file("content.dat.json"));
    EXPECT_TRUE(second == loaded) << "the second save differs:\n" << difference(loaded, second);
    EXPECT_FALSE(std::filesystem::exists(dir.file(".velloran-backup")));
    ctrlKey("q");
    EXPECT_EQ(program->wait(20s), 0) << output();
    EXPECT_FALSE(std::filesystem::exists(dir.file("crash.txt")));
}
