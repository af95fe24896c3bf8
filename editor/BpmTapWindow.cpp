/*
 * Passes the current SDL tick count to the tap state on every draw and button press, then prints
 * its tempo.
 */
#include "editor/BpmTapWindow.h"

#include <SDL_timer.h>
#include <imgui.h>

#include "editor/EditorCommands.h"

namespace velloran {

void drawBpmTapWindow(BpmTapState& tap) {
    startBpmTap(tap, SDL_GetTicks());
    if (ImGui::Button("Tap")) tapBpm(tap, SDL_GetTicks());
    ImGui::Text("%0.3f", static_cast<double>(tap.tappedBpm));
}

}  // namespace velloran
