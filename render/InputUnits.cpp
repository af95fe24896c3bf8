/*
 * Lists an effect's inputs so that an entry's position in the vector is its texture unit; with
 * feedback and two textures, the first font texture gets unit 3.
 */
#include "render/InputUnits.h"

namespace velloran {

std::vector<InputUnit> planInputUnits(bool feedback, std::size_t textureCount, std::size_t fontTextureCount,
                                      std::size_t inputEffectCount, bool screenTexture) {
    std::vector<InputUnit> units;
    // The extra 2 covers feedback and screen, which add at most one entry each.
    units.reserve(textureCount + fontTextureCount + inputEffectCount + 2);
    if (feedback) units.push_back({InputSource::Feedback, 0});
    for (std::size_t i = 0; i < textureCount; ++i) units.push_back({InputSource::Texture, i});
    for (std::size_t i = 0; i < fontTextureCount; ++i) units.push_back({InputSource::FontTexture, i});
    for (std::size_t i = 0; i < inputEffectCount; ++i) units.push_back({InputSource::InputEffect, i});
    if (screenTexture) units.push_back({InputSource::Screen, 0});
    return units;
}

}  // namespace velloran
