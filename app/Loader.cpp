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

// The loader's objects live for the whole process and never belong to a project.
struct LoaderObjects {
    std::unique_ptr<ShaderProgram> program;
    std::unique_ptr<Texture> texture;
    std::unique_ptr<Effect> effect;
    std::unique_ptr<AudioSample> sample;
};

LoaderObjects& loader() {
    static LoaderObjects* objects = new LoaderObjects;  // never destroyed: GL may be gone at exit
    return *objects;
}

// The loader always draws into a 1920 x 1080 area from the lower-left corner.
constexpr int LoaderViewportWidth = 1920;
constexpr int LoaderViewportHeight = 1080;

// Input waits for the frame loop, but Escape (the demo has not been opened in the editor yet)
// and the window's close request end the program even while the loader is shown.
void discardEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        const bool escape =
            (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) && event.key.keysym.sym == SDLK_ESCAPE;
        if (escape || event.type == SDL_QUIT) shell().quitRequested = true;
    }
}

void drawProgress(uint64_t read, uint64_t total) {
    discardEvents();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_MakeCurrent(shell().mainWindow, shell().glContext);
    glViewport(0, 0, LoaderViewportWidth, LoaderViewportHeight);
    LoaderObjects& objects = loader();
    if (!objects.program || !objects.effect) return;
    glUseProgram(objects.program->programId);
    glUniform1f(glGetUniformLocation(objects.program->programId, "read"), static_cast<float>(read));
    glUniform1f(glGetUniformLocation(objects.program->programId, "total"), static_cast<float>(total));
    RenderContext context;
    context.beat = shell().currentBeat;
    objects.effect->bindInputs(context, false);
    objects.effect->render(context, false);
}

}  // namespace

void initLoader() {
    SDL_ShowCursor(SDL_DISABLE);
    discardEvents();
    SDL_GL_MakeCurrent(shell().mainWindow, shell().glContext);
    glViewport(0, 0, LoaderViewportWidth, LoaderViewportHeight);
    SDL_GL_SwapWindow(shell().mainWindow);

    LoaderObjects& objects = loader();
    objects.program =
        std::make_unique<ShaderProgram>(std::string(DefaultVertexSource), std::string(LoaderFragmentSource.text()));
    objects.texture = std::make_unique<Texture>("loader", LoaderImage.data, LoaderImage.size);
    objects.effect = std::make_unique<Effect>("Loader", objects.program.get(), objects.texture.get());
    objects.sample = std::make_unique<AudioSample>("loader", LoaderSound.data, LoaderSound.size);
}

void drawLoaderFrame(uint64_t read, uint64_t total) {
    drawProgress(read, total);
    SDL_GL_SwapWindow(shell().mainWindow);
    SDL_Delay(20);
}

void finishLoader(uint64_t objectCount) {
    if (loader().sample) loader().sample->play();
    if (!shell().playerMode) return;
    for (int frame = 0; frame < 100 && !shell().quitRequested; ++frame) {
        drawProgress(objectCount, objectCount);
        SDL_GL_SwapWindow(shell().mainWindow);
        SDL_Delay(20);
        SDL_Delay(20);
    }
}

}  // namespace velloran
