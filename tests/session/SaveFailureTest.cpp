/*
 * Makes saves fail on purpose and checks what is reported and what is left on disk. A link named
 * like the temporary ".saving" file leads to /dev/full, a Linux device that can be opened but
 * refuses writes as a full disk does. The first test calls the file writer directly, the second
 * goes through the editor's commands and compares the reason in three places.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "persistence/SaveError.h"
#include "persistence/WholeFile.h"
#include "platform/Messages.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "session/CurrentProject.h"
#include "session/ProjectCommands.h"
#include "session/Status.h"
#include "tests/support/TestSupport.h"

using namespace velloran;
namespace fs = std::filesystem;

namespace {

// Returns the error's text, or an empty string when the save went through, so a missing failure
// shows up as a failed comparison.
std::string saveErrorOf(const std::string& path) {
    try {
        saveWholeFile(path, std::string("bytes"));
    } catch (const SaveError& error) {
        return error.what();
    }
    return {};
}

}  // namespace

// A write that fails names the file and the system's reason, and leaves the old file whole and
// no temporary file behind.
TEST(SaveFailure, NamesTheFileAndTheSystemsReason) {
    test::ScratchDir dir;
    test::writeFile(dir.file("kept.json"), "old");
    fs::create_symlink("/dev/full", dir.path() / "kept.json.saving");
    struct Case {
        std::string path;
        std::string reason;
    } cases[] = {
        {dir.file("kept.json"), "No space left on device"},
        {dir.file("missing/content.dat.json"), "No such file or directory"},
        {dir.file("folder"), "Is a directory"},
    };
    fs::create_directory(dir.path() / "folder");
    for (const auto& c : cases) {
        EXPECT_EQ(saveErrorOf(c.path), "Cannot write " + c.path + ": " + c.reason);
        // Only a leftover regular file counts here; the planted link is checked separately below.
        EXPECT_FALSE(fs::exists(c.path + ".saving") && !fs::is_symlink(c.path + ".saving")) << c.path;
    }
    EXPECT_EQ(test::readFile(dir.file("kept.json")), "old");
    // Asks about the link itself, since following it would find /dev/full. The failed save has
    // removed it, so the next save can succeed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "kept.json.saving")));

    saveWholeFile(dir.file("kept.json"), std::string("new"));
    EXPECT_EQ(test::readFile(dir.file("kept.json")), "new");
}

// The editor's save commands put the reason in the status, in Messages and on standard error.
TEST(SaveFailure, SaveCommandsReportTheReasonEverywhere) {
    test::ScratchDir dir;
    // The project's file name is relative, so the save lands in this folder and the message names
    // the file without a path.
    test::WorkingDirectory inside(dir.path());
    replaceCurrentDemo(std::make_unique<Demo>(LoadOptions{.dataOnly = true}));
    shell().projectFileName = "content.dat";
    fs::create_symlink("/dev/full", dir.path() / "content.dat.saving");
    fs::create_symlink("/dev/full", dir.path() / "content.dat.json.saving");
    struct Case {
        const char* name;
        void (*save)();
        const char* file;
    } cases[] = {
        {"binary", [] { saveBinaryCommand(); }, "content.dat"},
        {"json", [] { saveJsonCommand(false); }, "content.dat.json"},
    };
    for (const auto& c : cases) {
        // Emptied for each command, so the last message can only be its own.
        messageLog().clear();
        testing::internal::CaptureStderr();
        c.save();
        const std::string stderrText = testing::internal::GetCapturedStderr();
        const std::string expected = std::string("Save failed: Cannot write ") + c.file + ": No space left on device";
        EXPECT_EQ(currentStatus(), expected) << c.name;
        EXPECT_NE(stderrText.find(expected + "\n"), std::string::npos) << c.name << ": " << stderrText;
        const auto messages = messageLog().snapshot();
        ASSERT_FALSE(messages.empty()) << c.name;
        EXPECT_EQ(messages.back().text, expected) << c.name;
        EXPECT_EQ(messages.back().severity, MessageSeverity::Error) << c.name;
    }
}
