#include "output/OfflineContext.h"

#include <GL/glew.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "audio/OfflineMix.h"
#include "output/RenderFailure.h"
#include "platform/ShellState.h"

namespace velloran {

OfflineContext::OfflineContext() {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    // With no display named at all, the offscreen driver is the only one that can work; asking
    // the others first only has them print their complaints (Wayland's about XDG_RUNTIME_DIR).
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland) && !std::getenv("SDL_VIDEODRIVER"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_TIMER) != 0) {
        // No display at all: SDL's offscreen driver makes GL contexts through EGL.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_TIMER) != 0)
            throw RenderFailure(std::string("cannot start SDL: ") + SDL_GetError(), RenderFailure::Kind::Retryable);
    }
    if (Mix_OpenAudio(OfflineMixRate, AUDIO_S16LSB, MixChannels, 1024) != 0)
        throw RenderFailure(std::string("cannot open the mixer: ") + Mix_GetError(), RenderFailure::Kind::Retryable);
    Mix_QuerySpec(&shell().audioSpec.frequency, &shell().audioSpec.format, &shell().audioSpec.channels);
    if (shell().audioSpec.frequency != OfflineMixRate || shell().audioSpec.format != AUDIO_S16LSB ||
        shell().audioSpec.channels != MixChannels)
        throw RenderFailure("the mixer did not open as 44100 Hz 16-bit stereo", RenderFailure::Kind::Retryable);
    TTF_Init();

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window_ = SDL_CreateWindow("velloran-tool render", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window_)
        throw RenderFailure(std::string("cannot create the GL window: ") + SDL_GetError(),
                            RenderFailure::Kind::Retryable);
    context_ = SDL_GL_CreateContext(window_);
    if (!context_)
        throw RenderFailure(std::string("cannot create an OpenGL 3.2 context: ") + SDL_GetError(),
                            RenderFailure::Kind::Retryable);
    glewExperimental = GL_TRUE;
    const GLenum glew = glewInit();
    // Under the offscreen driver the context is EGL's: GLEW loads the GL functions, then
    // finds no X display for its GLX extensions, which the render does not use.
    if (glew != GLEW_OK && !(glew == GLEW_ERROR_NO_GLX_DISPLAY && glGenFramebuffers != nullptr))
        throw RenderFailure(std::string("cannot load the OpenGL functions (GLEW): ") +
                                reinterpret_cast<const char*>(glewGetErrorString(glew)),
                            RenderFailure::Kind::Retryable);
    while (glGetError() != GL_NO_ERROR) {}
    shell().mainWindow = window_;
    shell().glContext = context_;
}

OfflineContext::~OfflineContext() {
    // Reverse order of creation: the context goes before its window, and both before SDL_Quit.
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    Mix_CloseAudio();
    SDL_Quit();
}

// Largest square side that fits every limit: 16384 for textures and renderbuffers with a 32768 x
// 32768 viewport gives 16384. Needs the context current.
int OfflineContext::sizeLimit() {
    GLint texture = 0, renderbuffer = 0, viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    return std::min({texture, renderbuffer, viewport[0], viewport[1]});
}

}  // namespace velloran
