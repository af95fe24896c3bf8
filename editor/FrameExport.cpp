#include "editor/FrameExport.h"

#include <GL/glew.h>
#include <SDL_image.h>
#include <imgui.h>

#include <cstdio>

#include "app/Status.h"
#include "app/Transport.h"
#include "editor/EditorCommands.h"
#include "editor/EditorState.h"
#include "platform/Platform.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "render/Effect.h"

namespace velloran {

namespace {

void finishExport(EditorState& state) {
    state.frameExportIndex = -1;
    state.frameExportWarned = false;
}

// Frames are rendered and grabbed at the window's size whatever the viewport left behind, so
// every frame of an export has the same size; the render size comes back afterwards.
Effect* renderFullWindow(Demo& demo, float beat, const FreeCamera& camera) {
    Resolution& resolution = shell().resolution;
    const int32_t width = resolution.renderWidth, height = resolution.renderHeight;
    resolution.renderWidth = resolution.windowWidth;
    resolution.renderHeight = resolution.windowHeight;
    glViewport(0, 0, resolution.windowWidth, resolution.windowHeight);
    Effect* last = demo.renderAtBeat(beat, camera);
    resolution.renderWidth = width;
    resolution.renderHeight = height;
    return last;
}

void writeFrame(EditorState& state, int index) {
    const std::string path = exportFramePath(index);
    SurfacePtr picture = Effect::grabFrame();
    if (picture && platform::ensureDirectory("render") && IMG_SavePNG(picture.get(), path.c_str()) == 0) return;
    if (!state.frameExportWarned) {
        state.frameExportWarned = true;
        std::printf("Cannot write %s: %s\n", path.c_str(), IMG_GetError());
        setStatus("Cannot write " + path + "; the export goes on");
    }
}

}  // namespace

std::string exportFramePath(int index) {
    char name[32];
    std::snprintf(name, sizeof name, "%05d.png", index);
    return platform::joinPath("render", name);
}

void runFrameExportStep(EditorState& state, Demo& demo, Transport& transport) {
    const int index = state.frameExportIndex;
    const float beat = exportFrameBeat(index, demo.tempo.bpm);
    transport.seekToBeat(beat);
    if (exportFinished(beat, demo.tempo.endBeat)) {
        finishExport(state);
        return;
    }
    if (renderFullWindow(demo, beat, state.camera)) writeFrame(state, index);
    ImGui::Text("Rendering frame %i at beat %0.3f of %0.3f", index, static_cast<double>(beat),
                static_cast<double>(demo.tempo.endBeat));
    if (ImGui::Button("Stop Rendering!")) {
        finishExport(state);
    } else {
        ++state.frameExportIndex;
    }
}

}  // namespace velloran
