// What a save writes into the project folder: only files whose bytes change, never over a
// file whose current text the program has not seen, and soundtrack files named after what
// they hold.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "audio/AudioSample.h"
#include "persistence/ByteBuffer.h"
#include "project/Demo.h"
#include "project/ProjectFiles.h"
#include "render/ShaderProgram.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WavFile.h"

namespace velloran {
namespace {

namespace fs = std::filesystem;

class ProjectSave : public ::testing::Test {
protected:
    void SetUp() override { inside = test::insideShowcaseCopy(scratch); }

    // Every file of the project folder with its time, after setting each time an hour back.
    std::map<std::string, fs::file_time_type> agedFiles() {
        std::map<std::string, fs::file_time_type> times;
        const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
        for (const auto& entry : fs::recursive_directory_iterator(".")) {
            if (!entry.is_regular_file()) continue;
            fs::last_write_time(entry.path(), old);
            // As the file system keeps it: Windows keeps times to 100 ns.
            times[entry.path().lexically_normal().string()] = fs::last_write_time(entry.path());
        }
        return times;
    }
    std::map<std::string, fs::file_time_type> filesNow() {
        std::map<std::string, fs::file_time_type> times;
        for (const auto& entry : fs::recursive_directory_iterator("."))
            if (entry.is_regular_file()) times[entry.path().lexically_normal().string()] = entry.last_write_time();
        return times;
    }

    test::ScratchDir scratch;
    std::unique_ptr<test::WorkingDirectory> inside;
};

TEST_F(ProjectSave, ASaveTouchesOnlyTheFilesWhoseBytesChange) {
    std::unique_ptr<Demo> demo = loadJsonProject("content.dat.json");
    const auto before = agedFiles();
    ASSERT_TRUE(saveJsonProject(*demo, "content.dat.json", true).empty());
    EXPECT_EQ(filesNow(), before) << "an unchanged project rewrote files";

    ShaderProgram& program = *demo->shaders.front();
    program.fragmentSource += "\n// edited\n";
    ASSERT_TRUE(saveJsonProject(*demo, "content.dat.json", true).empty());
    for (const auto& [file, time] : filesNow()) {
        const bool edited = fs::path(file) == fs::path(program.fragmentFilename).lexically_normal();
        EXPECT_EQ(time != before.at(file), edited) << file;
    }
}

// A complete project, and the same project with one source file changed by another program
// afterwards: loading it shows the difference, and a save leaves the file as it is until the
// user chooses.
TEST_F(ProjectSave, AProjectThatEmbedsItsSourcesNeverWritesOverADifferentFileBesideIt) {
    std::unique_ptr<Demo> demo = loadJsonProject("content.dat.json");
    ASSERT_TRUE(saveJsonProject(*demo, "content.dat.json", false).empty());
    const std::string file = demo->shaders.front()->fragmentFilename;
    const std::string outside = test::readFile(file) + "\n// changed by another program\n";
    test::writeFile(file, outside);

    for (const char* form : {"json", "binary"}) {
        SCOPED_TRACE(form);
        std::unique_ptr<Demo> loaded;
        if (form == std::string("json")) {
            loaded = loadJsonProject("content.dat.json");
        } else {
            saveBinaryProject(*demo, "content.dat");
            loaded = loadBinaryProject("content.dat");
        }
        ASSERT_EQ(loaded->problems.size(), 1u);
        EXPECT_NE(loaded->problems.front().find(file), std::string::npos) << loaded->problems.front();
        EXPECT_EQ(saveJsonProject(*loaded, "saved.json", true), std::vector<std::string>{file});
        EXPECT_EQ(test::readFile(file), outside) << "the save wrote over the other program's change";
    }
    // Files that hold what the project holds are no conflict.
    std::unique_ptr<Demo> loaded = loadJsonProject("content.dat.json");
    test::writeFile(file, loaded->shaders.front()->fragmentSource);
    EXPECT_TRUE(loadJsonProject("content.dat.json")->problems.empty());
}

// The same for every other resource file: a file whose bytes the project has not seen (changed
// after a project-form load, or beside a complete project) is held back and named; saving again
// over the same bytes is the user's word, and writes the project's copy.
TEST_F(ProjectSave, AResourceFileChangedOutsideIsHeldBackOnceAndNamed) {
    std::unique_ptr<Demo> demo = loadJsonProject("content.dat.json");
    ASSERT_FALSE(demo->audioSamples.empty());
    const std::string file = demo->audioSamples.front()->name;
    const std::string ours = test::readFile(file);
    const std::string theirs = ours + "changed by another program";
    struct Case {
        const char* form;
        std::unique_ptr<Demo> (*load)();
    } cases[] = {
        {"project", [] { return loadJsonProject("content.dat.json"); }},
        {"complete", [] { return loadJsonProject("complete.json"); }},
    };
    ASSERT_TRUE(saveJsonProject(*demo, "complete.json", false).empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        test::writeFile(file, ours);
        std::unique_ptr<Demo> loaded = c.load();
        test::writeFile(file, theirs);
        EXPECT_EQ(saveJsonProject(*loaded, "saved.json", true), std::vector<std::string>{file});
        EXPECT_EQ(test::readFile(file), theirs) << "the save wrote over bytes the project never saw";
        EXPECT_TRUE(saveJsonProject(*loaded, "saved.json", true).empty());
        EXPECT_EQ(test::readFile(file), ours) << "saving again did not write the project's copy";
    }
}

}  // namespace
}  // namespace velloran
