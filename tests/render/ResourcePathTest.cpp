/*
 * Checks which file paths count as inside the project folder, judged from the path text alone.
 */
#include "persistence/ResourcePath.h"

#include <gtest/gtest.h>

using namespace velloran;

TEST(ResourcePath, WritesStayInsideTheWorkingDirectory) {
    struct Case {
        const char* path;
        bool writable;
    };
    // Two dots matter only as a whole path component, so "..hidden" and "a..b" pass while
    // "resources/.." does not. Backslashes separate components just as slashes do.
    const Case cases[] = {
        {"resources/untitled.frag", true},
        {"image.png", true},
        {"resources/..hidden/x.png", true},
        {"resources/a..b.png", true},
        {"", false},
        {"/etc/passwd", false},
        {"\\\\server\\share\\x", false},
        {"C:\\demo\\x.png", false},
        {"../outside.frag", false},
        {"resources/../../outside.frag", false},
        {"resources\\..\\..\\outside.frag", false},
        {"resources/..", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isInsideProjectFolder(c.path), c.writable) << "path: " << c.path;
}
