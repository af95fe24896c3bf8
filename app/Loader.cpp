#include "app/Loader.h"

#include <GL/glew.h>
#include <SDL.h>

#include "app/ShellState.h"

namespace velloran {

void initLoader() {
    SDL_ShowCursor(SDL_DISABLE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(shell().mainWindow);
}

void drawLoaderFrame() {}
void finishLoader() {}

}  // namespace velloran
