#pragma once
// What the benchmarks that draw share: a hidden window with a core-profile GL context, and a
// scratch copy of the example project to run in.

#include <SDL.h>

#include <filesystem>

namespace velloran {

// SDL started with `sdlSubsystems`, a hidden `width` x `height` window with an OpenGL 3.`glMinor`
// core context current, GLEW loaded and the GL renderer's name printed; all of it torn down when
// the object goes. When any of it fails, `ok()` is false and why was printed after `name`.
class GlBenchWindow {
public:
    GlBenchWindow(const char* name, int width, int height, Uint32 sdlSubsystems = SDL_INIT_VIDEO, int glMinor = 2);
    ~GlBenchWindow();
    GlBenchWindow(const GlBenchWindow&) = delete;
    GlBenchWindow& operator=(const GlBenchWindow&) = delete;

    bool ok() const { return ok_; }
    SDL_Window* window() const { return window_; }
    SDL_GLContext context() const { return context_; }

    // The window's size as the render resolution, the viewport over all of it and alpha blending:
    // the state the player draws its frames in.
    void drawLikeThePlayer() const;

private:
    int width_;
    int height_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool ok_ = false;
};

// A fresh copy of examples/showcase as `folderName` in the system's temporary folder, the working
// directory while the object lives; left and removed when it goes.
class ShowcaseCopy {
public:
    explicit ShowcaseCopy(const char* folderName);
    ~ShowcaseCopy();
    ShowcaseCopy(const ShowcaseCopy&) = delete;
    ShowcaseCopy& operator=(const ShowcaseCopy&) = delete;

private:
    std::filesystem::path folder_;
};

}  // namespace velloran
