/*
 * Opens a hidden window with a GL context and a scratch project folder for benchmarks that draw.
 * The window's constructor works in stages and returns at the first failure, leaving ok_ false and
 * the handles not yet made null. The destructor relies on those nulls to free just what exists.
 */
#include "bench/support/GlBenchWindow.h"

#include <GL/glew.h>

#include <cstdio>
#include <string>
#include <system_error>

#include "platform/ShellState.h"

namespace velloran {

GlBenchWindow::GlBenchWindow(const char* name, int width, int height, Uint32 sdlSubsystems, int glMinor)
    : width_(width), height_(height) {
    if (SDL_Init(sdlSubsystems) != 0) {
        std::fprintf(stderr, "%s: SDL_Init failed: %s\n", name, SDL_GetError());
        return;
    }
    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, glMinor);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window_ = SDL_CreateWindow(name, 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    context_ = window_ ? SDL_GL_CreateContext(window_) : nullptr;
    glewExperimental = GL_TRUE;
    if (!context_ || glewInit() != GLEW_OK) {
        std::fprintf(stderr, "%s: no OpenGL 3.%d context: %s\n", name, glMinor, SDL_GetError());
        return;
    }
    glGetError();  // GLEW's probing on a core context leaves an error behind
    std::printf("GL renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    ok_ = true;
}

GlBenchWindow::~GlBenchWindow() {
    // The context is deleted before the window it belongs to.
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

void GlBenchWindow::drawLikeThePlayer() const {
    shell().resolution = Resolution{width_, height_, width_, height_};
    glViewport(0, 0, width_, height_);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

ShowcaseCopy::ShowcaseCopy(const char* folderName) : folder_(std::filesystem::temp_directory_path() / folderName) {
    // Clears what an interrupted run left behind; the copy below would throw on files that already
    // exist.
    std::filesystem::remove_all(folder_);
    std::filesystem::copy(std::filesystem::path(VELLORAN_SOURCE_DIR) / "examples" / "showcase", folder_,
                          std::filesystem::copy_options::recursive);
    std::filesystem::current_path(folder_);
}

ShowcaseCopy::~ShowcaseCopy() {
    // Errors are collected and dropped because a destructor must not throw. The working directory
    // moves out first, as some systems refuse to remove a current directory.
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
    std::filesystem::remove_all(folder_, ignored);
}

}  // namespace velloran
