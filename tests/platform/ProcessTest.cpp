// Starting programs and the Windows command-line quoting, and UTF-8 file names through the
// standard library's files and paths (the same tests run under Wine).

#include "platform/Process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "tests/support/TestSupport.h"

namespace velloran::platform {
namespace {

TEST(Process, WindowsArgumentsSurviveTheRunTimesParser) {
    struct Case {
        const char* arg;
        const char* quoted;
    } cases[] = {
        {"plain", "plain"},
        {"", "\"\""},
        {"two words", "\"two words\""},
        {"tab\there", "\"tab\there\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\dir\\", "C:\\dir\\"},              // no space: backslashes stay as they are
        {"C:\\my dir\\", "\"C:\\my dir\\\\\""},  // doubled before the closing quote
        {"a\\\"b", "\"a\\\\\\\"b\""},            // backslash then quote: 2n+1 backslashes
        {"pad=ceil(iw/2)*2:ceil(ih/2)*2", "pad=ceil(iw/2)*2:ceil(ih/2)*2"},
        {"r\xc3\xa9sum\xc3\xa9 file.png", "\"r\xc3\xa9sum\xc3\xa9 file.png\""},
    };
    for (const auto& c : cases) EXPECT_EQ(quoteWindowsArgument(c.arg), c.quoted) << c.arg;
    EXPECT_EQ(windowsCommandLine({"ffmpeg", "-i", "my frames/%05d.png"}), "ffmpeg -i \"my frames/%05d.png\"");
}

TEST(Process, RunsAProgramAndGivesItsExitStatus) {
#ifdef _WIN32
    const std::vector<std::string> exits3 = {"cmd", "/c", "exit 3"};
#else
    const std::vector<std::string> exits3 = {"sh", "-c", "exit 3"};
#endif
    EXPECT_EQ(runProcess(exits3, false), 3);
    EXPECT_EQ(runProcess({"velloran-no-such-program"}, false), -1);
    EXPECT_EQ(runProcess({}, false), -1);
}

TEST(Utf8Names, NarrowFilesAndPathsAgreeOnNonAsciiNames) {
    test::ScratchDir dir;
    const std::string name = "d\xc3\xa9mo \xe2\x99\xaa.txt";  // "démo ♪.txt"
    const std::string file = dir.file(name);
    { std::ofstream(file, std::ios::binary) << "x"; }
    EXPECT_TRUE(std::filesystem::is_regular_file(utf8Path(file))) << "a path from the same UTF-8 text finds it";
    std::vector<std::string> listed;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        listed.push_back(entry.path().filename().string());
    EXPECT_EQ(listed, std::vector<std::string>{name}) << "listed names come back as the UTF-8 they were written with";
    EXPECT_EQ(test::readFile(file), "x");
}

}  // namespace
}  // namespace velloran::platform
