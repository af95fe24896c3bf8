/*
 * Renders the demo at the current beat, shows the picture in the Viewport window and lets the user
 * fly the camera there. Each frame picks a render size, draws and captures the effect, shows the
 * captured texture, and only then handles camera input. Pointer and camera changes therefore reach
 * the picture on the next frame.
 */
#include "editor/ViewportWindow.h"

#include <GL/glew.h>
#include <imgui.h>

#include <SDL_scancode.h>

#include "editor/EditorCommands.h"
#include "editor/EditorState.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "render/Effect.h"
#include "render/FrameTarget.h"

namespace velloran {

namespace {

bool down(int scancode) { return ImGui::IsKeyDown(scancode); }

// Keeps the scene size until the demo or its revision changes, so it is not measured anew each
// frame. Both are compared, since another demo may have the same revision number.
float flightSpeedOf(EditorState& state, const Demo& demo) {
    FlightScale& scale = state.viewport.flightScale;
    if (scale.demo != &demo || scale.revision != demo.revision) {
        scale = {&demo, demo.revision, sceneSize(demo)};
    }
    return flightSpeed(scale.sceneSize);
}

void runFreeCamera(EditorState& state, const Demo& demo) {
    MouseLook& look = state.viewport.mouseLook;
    const ImVec2 origin = ImGui::GetWindowPos();
    const ImVec2 regionMin = ImGui::GetWindowContentRegionMin(), regionMax = ImGui::GetWindowContentRegionMax();
    const ImVec2 contentMin(origin.x + regionMin.x, origin.y + regionMin.y);
    const ImVec2 contentMax(origin.x + regionMax.x, origin.y + regionMax.y);
    // A click toggles mouse look. Starting needs the pointer inside the content area, so a click
    // on the title bar does not start it, but a click that stops it may land anywhere in the
    // window.
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        if (!look.active) {
            if (ImGui::IsMouseHoveringRect(contentMin, contentMax)) startMouseLook(look);
        } else {
            stopMouseLook(look);
        }
    }
    if (look.active && ImGui::IsKeyPressed(SDL_SCANCODE_ESCAPE)) stopMouseLook(look);
    if (look.active) {
        // ImGui resets the cursor shape every frame, so hiding it has to be asked for again each
        // time.
        ImGui::SetMouseCursor(ImGuiMouseCursor_None);
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        mouseLookStep(look, state.camera, mouse.x, mouse.y);
    }

    // Typing into a field elsewhere must not fly the camera.
    if (ImGui::GetIO().WantTextInput) return;
    // Scancodes name physical key positions, so the W, A, S, D group keeps its shape on other
    // keyboard layouts. These are held states, and the frame time goes along with them.
    FlightKeys keys;
    keys.fast = down(SDL_SCANCODE_LSHIFT);
    keys.reset = down(SDL_SCANCODE_R);
    keys.turnLeft = down(SDL_SCANCODE_Q);
    keys.turnRight = down(SDL_SCANCODE_E);
    keys.forward = down(SDL_SCANCODE_UP) || down(SDL_SCANCODE_W);
    keys.back = down(SDL_SCANCODE_DOWN) || down(SDL_SCANCODE_S);
    keys.left = down(SDL_SCANCODE_LEFT) || down(SDL_SCANCODE_A);
    keys.right = down(SDL_SCANCODE_RIGHT) || down(SDL_SCANCODE_D);
    keys.up = down(SDL_SCANCODE_PAGEUP) || down(SDL_SCANCODE_SPACE);
    keys.down = down(SDL_SCANCODE_PAGEDOWN) || down(SDL_SCANCODE_C);
    flyCamera(state.camera, keys, ImGui::GetIO().DeltaTime, flightSpeedOf(state, demo));
}

}  // namespace

void drawViewportWindow(EditorState& state, Demo& demo) {
    Resolution& resolution = shell().resolution;
    // The casts prevent integer division, which would turn 1920 / 1080 into 1 instead of about
    // 1.78.
    const float aspect = static_cast<float>(resolution.windowWidth) / static_cast<float>(resolution.windowHeight);
    const float contentWidth = ImGui::GetContentRegionAvail().x;
    const RenderSize size = viewportRenderSize(contentWidth, aspect);
    resolution.renderWidth = size.width;
    resolution.renderHeight = size.height;

    glViewport(0, 0, resolution.renderWidth, resolution.renderHeight);
    FrameTarget* target = shell().frameTarget;
    // end() below runs only if begin() succeeded, and the capture has to happen between the two.
    const bool targeted = target && target->begin(resolution.renderWidth, resolution.renderHeight, PlayerBackground);
    Effect* last = demo.renderAtBeat(shell().currentBeat, state.camera);
    if (last) last->captureScreen();
    if (targeted) target->end();
    // The viewport is global OpenGL state, so it is set back to the window's size for whatever is
    // drawn next.
    glViewport(0, 0, resolution.windowWidth, resolution.windowHeight);

    // ShaderToy shaders see the pointer over the picture while a button is held.
    const ImVec2 imageMin = ImGui::GetCursorScreenPos();
    const float imageHeight = contentWidth / aspect;
    if (contentWidth > 0.0f && imageHeight > 0.0f) {
        const ImGuiIO& io = ImGui::GetIO();
        const bool held = ImGui::IsWindowHovered() && (io.MouseDown[0] || io.MouseDown[1] || io.MouseDown[2]);
        const float x = (io.MousePos.x - imageMin.x) / contentWidth * static_cast<float>(resolution.renderWidth);
        // Screen y grows downward, while this value grows upward from the bottom. A pointer 100
        // pixels down a 400-pixel image, rendered 800 high, gives (1 - 0.25) * 800 = 600.
        const float y =
            (1.0f - (io.MousePos.y - imageMin.y) / imageHeight) * static_cast<float>(resolution.renderHeight);
        state.viewport.shaderToyMouse.update(held, x, y);
        demo.mouse = state.viewport.shaderToyMouse.value();
    }
    if (last) {
        // The texture coordinates run from (0, 1) to (1, 0) because OpenGL textures start at the
        // bottom row; without the swap the picture would be upside down.
        ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(last->captureTexture)),
                     ImVec2(contentWidth, contentWidth / aspect), ImVec2(0, 1), ImVec2(1, 0), ImVec4(1, 1, 1, 1),
                     ImVec4(1, 1, 1, 0.502f));
    }
    if (ImGui::IsWindowHovered()) runFreeCamera(state, demo);
}

}  // namespace velloran
