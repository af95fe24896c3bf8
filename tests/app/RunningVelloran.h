#pragma once
// `velloran` started in a scratch folder with its window found, and the keys and pixels a person
// at that window uses: what the end-to-end tests of the running program share.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/support/X11Window.h"

namespace velloran::test {

inline constexpr const char* MainWindowTitle = "Velloran :: 0.10";
// The top rows of the window that the editor's menu bar covers from edge to edge.
inline constexpr int MenuBarRows = 16;

// The dark style's menu bar is 0.14 grey (36) under a bluish border row (73, 73, 82); both are
// far from what the test projects draw.
inline bool isDark(Rgba c) { return c.r < 100 && c.g < 100 && c.b < 100; }

struct RunningVelloran : ::testing::Test {
    ScratchDir dir;
    X11Session x;
    std::unique_ptr<ChildProcess> program;
    Window window = 0;

    // Starts `velloran` in `dir`, its output going to output.txt, and waits for its window.
    void launch(std::chrono::milliseconds windowTimeout) {
        ASSERT_TRUE(x.ok()) << "no X display (run under xvfb-run)";
        program = std::make_unique<ChildProcess>(binaryPath("velloran"), std::vector<std::string>{}, dir.path(),
                                                 dir.file("output.txt"));
        auto found = x.waitForWindow(MainWindowTitle, windowTimeout);
        ASSERT_TRUE(found) << "no window titled " << MainWindowTitle << "; output:\n" << output();
        window = *found;
    }

    std::string output() const { return readFile(dir.file("output.txt")); }

    // Holding Ctrl through the key, and the key itself a moment, as a person does: a plain
    // "key ctrl+t" is over before the program's key handling sees the modifier under Xvfb, and a
    // press and release within one frame never reaches the UI.
    void ctrlKey(const std::string& key) {
        int rc = 0;
        runCommand("xdotool windowfocus --sync " + std::to_string(window) + " keydown ctrl sleep 0.2 keydown " + key +
                       " sleep 0.2 keyup " + key + " sleep 0.2 keyup ctrl",
                   &rc);
        ASSERT_EQ(rc, 0) << "xdotool failed";
    }

    // A left click at (x, y) in the window.
    void click(int x, int y) {
        int rc = 0;
        runCommand("xdotool mousemove --window " + std::to_string(window) + " " + std::to_string(x) + " " +
                       std::to_string(y) + " sleep 0.2 click 1",
                   &rc);
        ASSERT_EQ(rc, 0) << "xdotool failed";
    }

    bool menuBarShown() {
        for (int column : {4, 700, 1275})
            for (int row : {0, MenuBarRows / 2, MenuBarRows - 1})
                if (!isDark(x.pixel(window, column, row))) return false;
        return true;
    }
};

}  // namespace velloran::test
