#pragma once
// Small helpers the windows share for what they show: counted nouns and GL textures as images.

#include <imgui.h>

#include <cstddef>
#include <cstdint>

namespace velloran {

// The plural ending of a counted noun: "1 Event", "2 Events".
inline const char* plural(std::size_t count) { return count == 1 ? "" : "s"; }

// A GL texture name as the UI library's image handle.
inline ImTextureID textureId(uint32_t name) { return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(name)); }

}  // namespace velloran
