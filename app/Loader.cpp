/*
 * Shows a progress picture while the project loads and keeps the window answering events
 * meanwhile. The constructor presents one frame, then builds the shader, texture, effect and sound
 * from built-in data. After that drawFrame is called for each progress report, and finish once at
 * the end. Both draw through drawProgress, which also empties the event queue, so a quit request
 * sets the shared flag but does not itself interrupt the load.
 */
#include "app/Loader.h"

#include <GL/glew.h>
#include <SDL.h>

#include <memory>

#include "platform/ShellState.h"
#include "assets/BuiltinAssets.h"
#include "audio/AudioSample.h"
#include "render/Effect.h"
#include "render/RenderContext.h"
#include "render/ShaderProgram.h"
#include "render/ShaderSources.h"
#include "render/Texture.h"

namespace velloran {

namespace {

// The loader always draws into a 1920 x 1080 area from the lower-left corner.
constexpr int LoaderViewportWidth = 1920;
constexpr int LoaderViewportHeight = 1080;

// Input waits for the frame loop, but Escape (the demo has not been opened in the editor yet)
// and the window's close request end the program even while the loader is shown.
void discardEvents() {
    SDL_Event event;
    // Whatever is polled here is gone: keys pressed during loading never reach the frame loop.
    while (SDL_PollEvent(&event)) {
        const bool escape =
            (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) && event.key.keysym.sym == SDLK_ESCAPE;
        if (escape || event.type == SDL_QUIT) shell().quitRequested = true;
    }
}

}  // namespace

void Loader::drawProgress(uint64_t read, uint64_t total) {
    discardEvents();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_MakeCurrent(shell().mainWindow, shell().glContext);
    glViewport(0, 0, LoaderViewportWidth, LoaderViewportHeight);
    // Without a program or effect the frame is simply the black clear.
    if (!program_ || !effect_) return;
    // glUniform1f writes to the program in use, so this has to come before the two uniforms.
    glUseProgram(program_->programId);
    glUniform1f(glGetUniformLocation(program_->programId, "read"), static_cast<float>(read));
    glUniform1f(glGetUniformLocation(program_->programId, "total"), static_cast<float>(total));
    RenderContext context;
    context.beat = shell().currentBeat;
    effect_->bindInputs(context, false);
    effect_->render(context, false);
}

Loader::Loader() {
    SDL_ShowCursor(SDL_DISABLE);
    discardEvents();
    SDL_GL_MakeCurrent(shell().mainWindow, shell().glContext);
    glViewport(0, 0, LoaderViewportWidth, LoaderViewportHeight);
    SDL_GL_SwapWindow(shell().mainWindow);

    program_ =
        std::make_unique<ShaderProgram>(std::string(DefaultVertexSource), std::string(LoaderFragmentSource.text()));
    texture_ = std::make_unique<Texture>("loader", LoaderImage.data, LoaderImage.size);
    // The effect gets raw pointers to the program and texture, so both must exist first.
    effect_ = std::make_unique<Effect>("Loader", program_.get(), texture_.get());
    sample_ = std::make_unique<AudioSample>("loader", LoaderSound.data, LoaderSound.size);
}

Loader::~Loader() = default;

void Loader::drawFrame(uint64_t read, uint64_t total) {
    drawProgress(read, total);
    SDL_GL_SwapWindow(shell().mainWindow);
    // Adds at least 20 ms to the load per progress report, so frequent reports slow loading down.
    SDL_Delay(20);
}

void Loader::finish(uint64_t objectCount) {
    if (sample_) sample_->play();
    if (!shell().playerMode) return;
    // Holds the full bar for at least 100 x 40 ms = 4 seconds, checking for a quit before each
    // frame. In editor mode the return above skips this, but the sound has already started.
    for (int frame = 0; frame < 100 && !shell().quitRequested; ++frame) {
        drawProgress(objectCount, objectCount);
        SDL_GL_SwapWindow(shell().mainWindow);
        SDL_Delay(20);
        SDL_Delay(20);
    }
}

}  // namespace velloran
