/*
 * Drives ProjectBackups frame by frame and checks when it reads the project, which files it leaves
 * and what it reports. The fixture owns the clock and the project text. A test changes the text
 * with edit, then frameAfter moves the clock and ticks, so the backup sees both at once. The first
 * tick only starts the interval, which is why tests begin with a frame of zero seconds.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "project/ProjectBackups.h"
#include "tests/support/TestSupport.h"

using namespace velloran;
using namespace std::chrono_literals;
using test::ScratchDir;

namespace {

// Backups in a scratch folder, a clock the test moves by hand and the status lines it received.
struct BackupsFixture : testing::Test {
    // Declaration order matters here: folder is built from dir, and backups, declared last, is
    // built from folder.
    ScratchDir dir;
    std::string folder = dir.file(".velloran-backup");
    std::chrono::system_clock::time_point now = std::chrono::system_clock::from_time_t(1765795500);
    std::vector<std::string> statusLines;
    // Counts calls of the callback given to tick, so a test can tell "not due yet" from "read but
    // not written".
    int projectReads = 0;
    std::string project = "{\n \"bpm\" : 120.0\n}";
    ProjectBackups backups{folder, [this] { return now; }, [this](const std::string& t) { statusLines.push_back(t); }};

    // One editor frame, `later` after the previous one.
    void frameAfter(std::chrono::seconds later) {
        // The clock moves before the tick, so the tick already sees the new time, and `now` still
        // holds that time when the test computes the expected file name.
        now += later;
        backups.tick([this] {
            ++projectReads;
            return project;
        });
    }
    // Different n give different texts: edit(0) sets 100.0, which also differs from the initial
    // 120.0.
    void edit(int n) { project = "{\n \"bpm\" : " + std::to_string(100 + n) + ".0\n}"; }
};

}  // namespace

TEST_F(BackupsFixture, TheNewestFiveAreKeptAndOtherFilesInTheFolderStay) {
    std::filesystem::create_directories(folder);
    test::writeFile(folder + "/notes.txt", "mine");
    frameAfter(0s);
    std::vector<std::string> written;
    for (int n = 0; n < 7; ++n) {
        edit(n);
        frameAfter(BackupInterval);
        written.push_back(backupFileName(now));
        ASSERT_FALSE(statusLines.empty());
        EXPECT_EQ(statusLines.back(), "Backup saved to " + folder + "/" + written.back());
    }
    // Seven backups are written and the two oldest go, so entries 2 to 6 remain, listed oldest
    // first.
    const std::vector<std::string> kept(written.end() - 5, written.end());
    EXPECT_EQ(backups.backupFiles(), kept);
    EXPECT_EQ(test::readFile(folder + "/" + kept.back()), project);
    EXPECT_EQ(test::readFile(folder + "/notes.txt"), "mine");
    // Each file was renamed into place: no temporary file is left beside them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 6);
}

TEST_F(BackupsFixture, NamesSortByTime) {
    const auto t = std::chrono::system_clock::from_time_t(1765795500);
    // The steps cross a second, a minute, a day and, with 40 days from mid-December, a year, where
    // a name without the year in front would sort wrongly.
    const std::string names[] = {backupFileName(t), backupFileName(t + 1s), backupFileName(t + 2min),
                                 backupFileName(t + 24h), backupFileName(t + 24h * 40)};
    for (std::size_t i = 1; i < std::size(names); ++i) EXPECT_LT(names[i - 1], names[i]) << names[i];
    EXPECT_EQ(names[0].size(), std::string("backup-20251215-104500.json").size()) << names[0];
}

TEST_F(BackupsFixture, NothingIsReadOrWrittenUntilTwoMinutesHavePassed) {
    frameAfter(0s);
    edit(1);
    // After 119 seconds the callback has not run at all; the 120th second, added below, makes the
    // backup due.
    for (int i = 0; i < 119; ++i) frameAfter(1s);
    EXPECT_EQ(projectReads, 0);
    EXPECT_TRUE(backups.backupFiles().empty());
    frameAfter(1s);
    EXPECT_EQ(projectReads, 1);
    EXPECT_EQ(backups.backupFiles().size(), 1u);
}

TEST_F(BackupsFixture, AnUnchangedProjectWritesNothing) {
    // Each case counts files after several due checks. In the second case the first check writes,
    // and the next two find the text they already saved.
    struct Case {
        const char* name;
        bool editBeforeFirstBackup;  // else the project stays as loaded
        int checks;
        std::size_t expectedFiles;
    } cases[] = {
        {"as loaded", false, 3, 0},
        {"changed once, then untouched", true, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share the folder, so files of the previous case must go before the count.
        std::filesystem::remove_all(folder);
        ProjectBackups fresh(
            folder, [this] { return now; }, [](const std::string&) {});
        edit(0);
        fresh.setBaseline(project);
        if (c.editBeforeFirstBackup) edit(1);
        fresh.tick([this] { return project; });
        for (int i = 0; i < c.checks; ++i) {
            now += BackupInterval;
            fresh.tick([this] { return project; });
        }
        EXPECT_EQ(fresh.backupFiles().size(), c.expectedFiles);
    }
}

// The initial text is the baseline, and 101.0 gets the one backup. The text then returns to the
// baseline, which differs from the last backup but still needs no file.
TEST_F(BackupsFixture, AProjectEditedBackToTheBaselineWritesNothing) {
    backups.setBaseline(project);
    const std::string loaded = project;
    frameAfter(0s);
    edit(1);
    frameAfter(BackupInterval);
    project = loaded;
    frameAfter(BackupInterval);
    EXPECT_EQ(backups.backupFiles().size(), 1u);
}

TEST_F(BackupsFixture, AFolderThatCannotBeWrittenIsReportedOnceAndRetried) {
    // A file where the folder should be: no folder can be made, whoever runs the test.
    test::writeFile(folder, "not a folder");
    frameAfter(0s);
    // Three due frames give three reads but one status line: every interval tries again, while the
    // repeated failure stays quiet.
    for (int n = 0; n < 3; ++n) {
        edit(n);
        frameAfter(BackupInterval);
    }
    ASSERT_EQ(statusLines.size(), 1u);
    // rfind with position 0 can only match at the start, so a result of 0 means "begins with".
    EXPECT_EQ(statusLines[0].rfind("Backup failed: cannot write " + folder + "/backup-", 0), 0u) << statusLines[0];
    EXPECT_EQ(test::readFile(folder), "not a folder");
    EXPECT_EQ(projectReads, 3);

    // Once the folder can be made, the waiting change is written and a later failure is news again.
    std::filesystem::remove(folder);
    // No edit precedes this frame. The text of edit(2) was never saved, so it must still count as
    // changed.
    frameAfter(BackupInterval);
    EXPECT_EQ(backups.backupFiles().size(), 1u);
    EXPECT_EQ(statusLines.back().rfind("Backup saved to ", 0), 0u) << statusLines.back();
    std::filesystem::remove_all(folder);
    test::writeFile(folder, "not a folder");
    edit(9);
    frameAfter(BackupInterval);
    EXPECT_EQ(statusLines.back().rfind("Backup failed: ", 0), 0u) << statusLines.back();
}

TEST_F(BackupsFixture, AClockSetBackStartsTheIntervalAgain) {
    frameAfter(0s);
    edit(1);
    // Measured from the old start, the next backup would be an hour and two minutes away. The
    // zero-second frame notices the jump and starts a full interval from the new time.
    now -= 1h;
    frameAfter(0s);
    frameAfter(BackupInterval - 1s);
    EXPECT_EQ(projectReads, 0);
    frameAfter(1s);
    EXPECT_EQ(backups.backupFiles().size(), 1u);
}
