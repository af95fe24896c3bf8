#pragma once
// The editor UI drawn over the running demo.

#include <cstdint>
#include <string>

namespace velloran {

// Draws every open editor window for this frame. Returns true when the editor rendered the
// project itself (viewport window or frame export), so the frame loop must not render it again.
bool drawEditor(std::string& projectFileName, int32_t ctrlKey, int32_t ctrlShiftKey);

}  // namespace velloran
