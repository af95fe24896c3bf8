#pragma once
// The order in which an effect's inputs take texture units: its own capture (feedback) first,
// then its textures, its font textures, its input effects, and last the copy of the screen.
// Unit u is read in GLSL as "tex" (u = 0) or "tex<u>" (1 .. 15); inputs past the sixteenth are
// bound but have no sampler name.

#include <cstddef>
#include <vector>

namespace velloran {

enum class InputSource { Feedback, Texture, FontTexture, InputEffect, Screen };

struct InputUnit {
    InputSource source;
    std::size_t index;  // position in the effect's list of that kind (0 for feedback and screen)

    bool operator==(const InputUnit&) const = default;
};

// One entry per unit, unit 0 first.
std::vector<InputUnit> planInputUnits(bool feedback, std::size_t textureCount, std::size_t fontTextureCount,
                                      std::size_t inputEffectCount, bool screenTexture);

}  // namespace velloran
