/*
 * Checks that the running program finds its own path, and that joining a folder and a name puts
 * exactly one slash between them, or none when either is empty.
 */
#include "platform/Platform.h"

#include <gtest/gtest.h>

using namespace velloran::platform;

TEST(Platform, ExecutablePathNamesThisTest) {
    std::string path = executablePath();
    ASSERT_FALSE(path.empty());
    // Depends on the test binary's path containing this name.
    EXPECT_NE(path.find("app_unit_tests"), std::string::npos) << path;
}

TEST(Platform, JoinPath) {
    struct Case { const char* base; const char* name; const char* expected; } cases[] = {
        {"render", "audio.raw", "render/audio.raw"},
        {"render/", "audio.raw", "render/audio.raw"},
        {"render", "/audio.raw", "render/audio.raw"},
        {"", "audio.raw", "audio.raw"},
        {"render", "", "render"},
    };
    for (const auto& c : cases) EXPECT_EQ(joinPath(c.base, c.name), c.expected) << c.base << " + " << c.name;
}
