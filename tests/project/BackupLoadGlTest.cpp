#include <gtest/gtest.h>

#include <filesystem>

#include "project/Demo.h"
#include "project/ProjectBackups.h"
#include "project/ProjectFiles.h"
#include "tests/support/TestSupport.h"

using namespace velloran;
using namespace std::chrono_literals;
using test::ScratchDir;
using test::WorkingDirectory;

namespace {

std::string completeText(Demo& demo) { return jsonProjectText(demo, false); }

std::string folderListing(const std::filesystem::path& folder) {
    std::string listing;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        listing += entry.path().lexically_relative(folder).generic_string();
        if (entry.is_regular_file()) listing += " " + test::readFile(entry.path().string());
        listing += "\n";
    }
    return listing;
}

}  // namespace

// The showcase, edited and backed up, loads from its backup alone (no resources folder beside
// it) as the edited project; the project's own files stay exactly as they were.
TEST(ProjectBackups, ABackupLoadsBackAsTheSameProjectWithoutTouchingTheProjectFiles) {
    ScratchDir project;
    test::copyShowcase(project.path());
    const std::string filesBefore = folderListing(project.path());
    std::string backupPath;
    std::string edited;
    {
        WorkingDirectory cd(project.path());
        auto demo = loadJsonProject("content.dat.json");
        auto now = std::chrono::system_clock::from_time_t(1765795500);
        std::string status;
        ProjectBackups backups(
            BackupFolder, [&now] { return now; }, [&status](const std::string& t) { status = t; });
        backups.setBaseline(completeText(*demo));
        backups.tick([&] { return completeText(*demo); });

        demo->tempo.bpm = 133.0f;
        demo->tempo.endBeat += 8.0f;
        now += BackupInterval;
        backups.tick([&] { return completeText(*demo); });
        edited = completeText(*demo);

        ASSERT_EQ(backups.backupFiles().size(), 1u) << status;
        backupPath = (project.path() / BackupFolder / backups.backupFiles()[0]).string();
        EXPECT_EQ(status, std::string("Backup saved to .velloran-backup/") + backups.backupFiles()[0]);
    }
    ScratchDir elsewhere;
    std::filesystem::copy_file(backupPath, elsewhere.file("content.dat.json"));
    std::filesystem::remove_all(project.path() / BackupFolder);
    EXPECT_EQ(folderListing(project.path()), filesBefore);

    WorkingDirectory cd(elsewhere.path());
    auto restored = loadJsonProject("content.dat.json");
    EXPECT_FLOAT_EQ(restored->tempo.bpm, 133.0f);
    EXPECT_TRUE(completeText(*restored) == edited) << "the restored project differs from the one backed up";
}

// The showcase is written by the program itself: loading it and saving it again (with its
// resources in their own files, as it is kept) gives back every file byte for byte. Playing it
// through, camera flight and text typing included, changes nothing a save or a backup writes.
TEST(ProjectBackups, PlayingTheShowcaseLeavesItsSaveByteForByteAndWritesNoBackup) {
    ScratchDir project;
    test::copyShowcase(project.path());
    const std::string filesBefore = folderListing(project.path());
    WorkingDirectory cd(project.path());
    const std::string loaded = test::readFile("content.dat.json");
    auto demo = loadJsonProject("content.dat.json");
    demo->primeEffects();
    EXPECT_TRUE(jsonProjectText(*demo, true) == loaded) << "the first save rewrites the showcase:\n"
                                                        << test::difference(loaded, jsonProjectText(*demo, true));

    auto now = std::chrono::system_clock::from_time_t(1765795500);
    std::string status;
    ProjectBackups backups(
        BackupFolder, [&now] { return now; }, [&status](const std::string& t) { status = t; });
    backups.setBaseline(completeText(*demo));
    backups.tick([&] { return completeText(*demo); });
    for (float beat = 0.0f; beat <= 64.0f; beat += 0.25f) demo->renderAtBeat(beat);
    now += BackupInterval;
    backups.tick([&] { return completeText(*demo); });

    EXPECT_TRUE(backups.backupFiles().empty()) << "a backup of a project nobody edited: " << status;
    const std::string saved = jsonProjectText(*demo, true);
    EXPECT_TRUE(saved == loaded) << "playing changed the save:\n" << test::difference(loaded, saved);
    EXPECT_EQ(folderListing(project.path()), filesBefore) << "saving changed a resource file";
}
