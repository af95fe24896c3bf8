/*
 * Exports the demo as numbered PNG files, one frame per call of the step function, so the editor
 * can show progress and a stop button in between. The index in the editor state carries the export
 * from call to call, and -1 means that none is running. Each step derives the beat from the index,
 * renders at window size, writes the picture and moves on.
 */
#include "editor/FrameExport.h"

#include <GL/glew.h>
#include <SDL_image.h>
#include <imgui.h>

#include <cstdio>

#include "editor/EditorCommands.h"
#include "editor/EditorState.h"
#include "platform/Platform.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "render/Effect.h"
#include "render/FrameTarget.h"
#include "session/Status.h"
#include "session/Transport.h"

namespace velloran {

namespace {

void finishExport(EditorState& state) {
    state.frameExportIndex = -1;
    // Lets the next export report its own first failure.
    state.frameExportWarned = false;
}

// Frames are rendered and grabbed at the window's size whatever the viewport left behind, so
// every frame of an export has the same size; the render size comes back afterwards. False when
// no effect drew; `picture` is null when the frame could not be grabbed.
bool renderFullWindow(Demo& demo, float beat, const FreeCamera& camera, SurfacePtr& picture) {
    Resolution& resolution = shell().resolution;
    const int32_t width = resolution.renderWidth, height = resolution.renderHeight;
    resolution.renderWidth = resolution.windowWidth;
    resolution.renderHeight = resolution.windowHeight;
    glViewport(0, 0, resolution.windowWidth, resolution.windowHeight);
    FrameTarget* target = shell().frameTarget;
    const bool targeted = target && target->begin(resolution.windowWidth, resolution.windowHeight, PlayerBackground);
    const bool drawn = demo.renderAtBeat(beat, camera) != nullptr;
    // Grabbed before the target is ended, while the frame is still the one being drawn to.
    if (drawn) picture = Effect::grabFrame();
    // Ended only if begin succeeded; without a target the frame is drawn and grabbed all the same.
    if (targeted) target->end();
    resolution.renderWidth = width;
    resolution.renderHeight = height;
    return drawn;
}

// A missing picture, a missing folder and a failed save are treated alike: only the first failure
// of an export is reported.
void writeFrame(EditorState& state, int index, SDL_Surface* picture) {
    const std::string path = exportFramePath(index);
    if (picture && platform::ensureDirectory("render") && IMG_SavePNG(picture, path.c_str()) == 0) return;
    if (!state.frameExportWarned) {
        state.frameExportWarned = true;
        std::printf("Cannot write %s: %s\n", path.c_str(), IMG_GetError());
        setStatus("Cannot write " + path + "; the export goes on", MessageSeverity::Warning, MessageSource::Save);
    }
}

}  // namespace

// Index 7 gives 00007.png; the zeros keep names in frame order up to 99999.
std::string exportFramePath(int index) {
    char name[32];
    std::snprintf(name, sizeof name, "%05d.png", index);
    return platform::joinPath("render", name);
}

void runFrameExportStep(EditorState& state, Demo& demo, Transport& transport) {
    const int index = state.frameExportIndex;
    const float beat = exportFrameBeat(index, demo.tempo.bpm);
    // Done before the end test, so the transport also moves to the beat that ends the export.
    transport.seekToBeat(beat);
    if (exportFinished(beat, demo.tempo.endBeat)) {
        finishExport(state);
        return;
    }
    // When no effect draws, no file is written but the index still advances, leaving a gap in the
    // numbers.
    if (SurfacePtr picture; renderFullWindow(demo, beat, state.camera, picture))
        writeFrame(state, index, picture.get());
    ImGui::Text("Rendering frame %i at beat %0.3f of %0.3f", index, static_cast<double>(beat),
                static_cast<double>(demo.tempo.endBeat));
    if (ImGui::Button("Stop Rendering!")) {
        finishExport(state);
    } else {
        // Not done after a stop, where it would turn -1 into 0, the first frame's index.
        ++state.frameExportIndex;
    }
}

}  // namespace velloran
