/*
 * Runs GoogleTest cases against a real OpenGL context. main opens one hidden SDL window with a 3.2
 * core context, loads the GL functions through GLEW and only then starts the tests. Window and
 * context sit in two file-level pointers that the accessors hand out, so both are null until main
 * has created them. If a setup step fails, its reason goes to stderr and the process returns 1
 * with no test run.
 */
#include "tests/support/GlTest.h"

#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/FreshSession.h"

namespace velloran::test {

namespace {
SDL_Window* window = nullptr;
SDL_GLContext context = nullptr;
}  // namespace

SDL_Window* glTestWindow() { return window; }
void* glTestContext() { return context; }

// Reads from the current read framebuffer, with y counted from the bottom row as GL does. If the
// read fails, p keeps its zeros.
Rgba readPixel(int x, int y) {
    uint8_t p[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace velloran::test

int main(int argc, char** argv) {
    using namespace velloran::test;
    testing::InitGoogleTest(&argc, argv);
    giveEveryTestAFreshSession();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "GL tests: SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    // SDL picks the window's pixel format from these attributes, so they must be set before
    // SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    window = SDL_CreateWindow("velloran-gl-test", 0, 0, 640, 360, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        std::fprintf(stderr, "GL tests: window creation failed: %s\n", SDL_GetError());
        return 1;
    }
    context = SDL_GL_CreateContext(window);
    if (!context) {
        std::fprintf(stderr, "GL tests: GL context creation failed: %s\n", SDL_GetError());
        return 1;
    }
    // In a core profile GLEW may not find functions through the old extension string; this flag
    // makes it load them regardless.
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK) {
        std::fprintf(stderr, "GL tests: GLEW initialisation failed\n");
        return 1;
    }
    // Drains errors that glewInit may have raised, so that a test's glGetError reports only its
    // own calls.
    while (glGetError() != GL_NO_ERROR) {}
    int result = RUN_ALL_TESTS();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return result;
}
