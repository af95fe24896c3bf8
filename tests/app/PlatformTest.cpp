/*
 * Checks that the running program can find its own executable, and that joinPath puts one
 * separator between two parts, keeps a slash that already ends the base, and adds none beside an
 * empty part.
 */
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <string>

using namespace velloran::platform;

TEST(Platform, ExecutablePathNamesThisTest) {
    std::string path = executablePath();
    ASSERT_FALSE(path.empty());
    // Matches the name of the test binary, so renaming that binary breaks this check.
    EXPECT_NE(path.find("app_unit_tests"), std::string::npos) << path;
}

// '|' in `expected` is the separator joinPath adds: the platform's own ('\\' on Windows).
TEST(Platform, JoinPath) {
    struct Case {
        const char* base;
        const char* name;
        const char* expected;
    } cases[] = {
        {"render", "audio.raw", "render|audio.raw"},
        {"render/", "audio.raw", "render/audio.raw"},
        {"render", "/audio.raw", "render|audio.raw"},
        {"", "audio.raw", "audio.raw"},
        {"render", "", "render"},
    };
    for (const auto& c : cases) {
        std::string expected = c.expected;
        for (char& ch : expected)
            if (ch == '|') ch = pathSeparator();
        EXPECT_EQ(joinPath(c.base, c.name), expected) << c.base << " + " << c.name;
    }
}
