// Rendering on a Slurm cluster as a user does it: tools/cluster/slurm-submit.sh on a one-node
// cluster of this machine (its own munge key, config and ports, on 127.0.0.1), a job array of
// four chunk renders and a dependent join, compared byte for byte with one render. One chunk
// fails on the first submission; the second submission renders only that one.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/app/RenderFixtures.h"
#include "tests/support/TestSupport.h"

using namespace velloran;
using namespace velloran::test;

namespace fs = std::filesystem;

namespace {

const std::string Scripts = std::string(VELLORAN_TEST_DATA) + "/../../tools/cluster";

// The cluster's daemons for the life of the object, stopped by their process ids at the end.
class LocalCluster {
public:
    explicit LocalCluster(const fs::path& dir) : dir_(dir) {
        const std::string out = runCommand("timeout 180 '" + Scripts + "/local-slurm.sh' start '" + dir.string() +
                                               "' 2 2>'" + (dir.string() + ".err") + "'",
                                           &code_);
        message_ = readFile(dir.string() + ".err");
        if (code_ == 0) conf_ = out.substr(out.find('=') + 1, out.find('\n') - out.find('=') - 1);
    }
    ~LocalCluster() { runCommand("'" + Scripts + "/local-slurm.sh' stop '" + dir_.string() + "'"); }
    LocalCluster(const LocalCluster&) = delete;
    LocalCluster& operator=(const LocalCluster&) = delete;

    int code() const { return code_; }
    const std::string& message() const { return message_; }
    const std::string& conf() const { return conf_; }
    std::string logs() const {
        return readFile((dir_ / "slurmctld.log").string()) + readFile((dir_ / "slurmd.log").string());
    }

private:
    fs::path dir_;
    int code_ = -1;
    std::string message_;
    std::string conf_;
};

}  // namespace

TEST(ClusterEndToEnd, AJobArrayAndItsJoinGiveOneRenderByteForByte) {
    ScratchDir dir;
    const LocalCluster cluster(dir.path() / "slurm");
    if (cluster.code() == 3) GTEST_SKIP() << "Slurm cannot be installed here: " << cluster.message();
    ASSERT_EQ(cluster.code(), 0) << cluster.message();

    // 30 frames at 24 fps: the four tasks start at frames 0, 7, 15 and 22.
    const fs::path project = dir.path() / "project";
    writeFixture(project, FixtureKind::FrameInputsAndFeedback, 2.45);
    const std::string env = "env SOURCE_DATE_EPOCH=1700000000";
    const std::string options = "--size 32x18 --fps 24";
    const ToolOutcome one = runTool(project, "render project.json --out one --video one.mp4 " + options, env);
    ASSERT_EQ(one.exitCode, 0) << one.err;
    ASSERT_EQ(runCommand("cd '" + project.string() + "' && " + binaryPath("velloran-tool") +
                         " render project.json --count-frames " + options),
              "30\n");

    // Chunk 2 cannot make its folder the first time: a file stands where it goes.
    fs::create_directories(project / "farm");
    writeFile((project / "farm/chunk-2").string(), "in the way");
    const std::string submit = "cd '" + project.string() + "' && env SLURM_CONF='" + cluster.conf() +
                               "' VELLORAN_TOOL='" + binaryPath("velloran-tool") + "' SOURCE_DATE_EPOCH=1700000000 '" +
                               Scripts + "/slurm-submit.sh' --video farm/demo.mp4 project.json farm 4 " + options;
    auto runUntilDone = [&](int round) {
        int code = -1;
        const std::string ids = runCommand(submit, &code);
        ASSERT_EQ(code, 0) << "submission " << round << ": " << ids;
        const std::string array = ids.substr(0, ids.find(' '));
        const std::string join = ids.substr(ids.find(' ') + 1, ids.find('\n') - ids.find(' ') - 1);
        // The array's tasks and the join leave the queue when done, failed, or (the join) cancelled.
        const bool finished = waitFor(
            [&] {
                return runCommand("env SLURM_CONF='" + cluster.conf() + "' squeue -h -j " + array + "," + join +
                                  " 2>/dev/null") == "";
            },
            std::chrono::seconds(120));
        ASSERT_TRUE(finished) << "submission " << round << " still queued\n" << cluster.logs();
    };

    runUntilDone(1);
    for (const int chunk : {0, 1, 3})
        EXPECT_TRUE(fs::exists(project / ("farm/chunk-" + std::to_string(chunk)) / "chunk.json"))
            << "chunk " << chunk << ": "
            << readFile((project / ("farm/logs/chunk-" + std::to_string(chunk) + ".log")).string());
    EXPECT_NE(readFile((project / "farm/logs/chunk-2.log").string()).find("cannot create the output folder"),
              std::string::npos)
        << readFile((project / "farm/logs/chunk-2.log").string());
    EXPECT_FALSE(fs::exists(project / "farm/demo.mp4")) << "the join ran though a task failed";

    fs::remove(project / "farm/chunk-2");
    runUntilDone(2);
    for (const int chunk : {0, 1, 3}) {
        const std::string log = readFile((project / ("farm/logs/chunk-" + std::to_string(chunk) + ".log")).string());
        EXPECT_NE(log.find("nothing to do"), std::string::npos) << "chunk " << chunk << " was rendered again: " << log;
    }
    ASSERT_TRUE(fs::exists(project / "farm/demo.mp4")) << readFile((project / "farm/logs/join.log").string());
    EXPECT_EQ(renderDifference(project / "one", project / "farm/joined"), "");
    EXPECT_TRUE(readFile((project / "one.mp4").string()) == readFile((project / "farm/demo.mp4").string()))
        << "the joined video differs from the one render's";
}

// The same without a scheduler: GNU parallel runs the chunks on the machines of a list (here
// ":", this machine, so no ssh is needed) and the join follows.
TEST(ClusterEndToEnd, GnuParallelChunksJoinAsOneRender) {
    if (std::system("command -v parallel >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "GNU parallel is not installed (tools/install-deps.sh installs it)";
    ScratchDir dir;
    const fs::path project = dir.path() / "project";
    writeFixture(project, FixtureKind::FrameInputsAndFeedback, 2.45);
    writeFile((project / "hosts").string(), ":\n");
    const std::string options = "--size 32x18 --fps 24";
    const ToolOutcome one = runTool(project, "render project.json --out one --video one.mp4 " + options,
                                    "env SOURCE_DATE_EPOCH=1700000000");
    ASSERT_EQ(one.exitCode, 0) << one.err;
    int code = -1;
    const std::string out =
        runCommand("cd '" + project.string() + "' && env VELLORAN_TOOL='" + binaryPath("velloran-tool") +
                       "' SOURCE_DATE_EPOCH=1700000000 timeout 120 '" + Scripts +
                       "/parallel-render.sh' hosts project.json farm 3 --video farm/demo.mp4 " + options + " 2>&1",
                   &code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_EQ(renderDifference(project / "one", project / "farm/joined"), "");
    EXPECT_TRUE(readFile((project / "one.mp4").string()) == readFile((project / "farm/demo.mp4").string()));
}

// A chunk whose machine fails (exit 75) is tried again by its task; any other failure is final.
TEST(ClusterEndToEnd, AChunkTaskTriesAgainAfterAFailureOfTheMachine) {
    ScratchDir dir;
    const fs::path project = dir.path() / "project";
    writeFixture(project, FixtureKind::Sound);
    // A tool whose first render fails as a machine without GL would.
    writeFile((project / "flaky-tool").string(),
              "#!/bin/sh\nif [ \"$1\" = render ] && [ \"$3\" != --count-frames ] && [ ! -e failed-once ]; then\n"
              "  : > failed-once; exit 75\nfi\nexec '" +
                  binaryPath("velloran-tool") + "' \"$@\"\n");
    fs::permissions(project / "flaky-tool", fs::perms::owner_all);
    const std::string task =
        "cd '" + project.string() + "' && env CHUNK_TASK=1 CHUNK_TASKS=2 VELLORAN_RETRY_WAIT=0 VELLORAN_TOOL=";
    int code = -1;
    const std::string out = runCommand(
        task + "./flaky-tool '" + Scripts + "/render-chunk.sh' project.json farm --size 16x16 --fps 10 2>&1", &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("chunk 1 failed on this machine (exit 75), try 2 of 3"), std::string::npos) << out;
    // 11 frames in two tasks: the second holds frames 5 to 10.
    const std::string note = readFile((project / "farm/chunk-1/chunk.json").string());
    EXPECT_NE(note.find("\"first_frame\" : 5,"), std::string::npos) << note;
    EXPECT_NE(note.find("\"frame_count\" : 6,"), std::string::npos) << note;
    const std::string damaged = runCommand(task + "'" + binaryPath("velloran-tool") + "' '" + Scripts +
                                               "/render-chunk.sh' missing.json farm --fps 10 2>&1",
                                           &code);
    EXPECT_EQ(code, 1) << damaged;
    EXPECT_EQ(damaged.find("try 2"), std::string::npos) << damaged;
}
