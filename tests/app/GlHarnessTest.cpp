/*
 * Checks that the test context offers OpenGL 3.2 or later and that clearing to red reads back as
 * red.
 */
#include "tests/support/GlTest.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

using namespace velloran::test;

TEST(GlHarness, CoreContextClearsAndReadsBack) {
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Version 3.2 becomes 3 * 10 + 2 = 32.
    EXPECT_GE(major * 10 + minor, 32);
    glViewport(0, 0, 64, 64);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(colourNear(readPixel(10, 10), {255, 0, 0, 255}));
}
