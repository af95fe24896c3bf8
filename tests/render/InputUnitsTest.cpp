/*
 * Checks the order in which an effect's inputs are given texture units, by comparing the planned
 * list with one written out for each combination.
 */
#include "render/InputUnits.h"

#include <gtest/gtest.h>

using namespace velloran;

TEST(InputUnits, OrderIsFeedbackTexturesFontTexturesEffectsScreen) {
    using S = InputSource;
    struct Case {
        const char* label;
        bool feedback;
        std::size_t textures, fontTextures, effects;
        bool screen;
        std::vector<InputUnit> expected;
    };
    // The position in the list is the unit, while the index restarts for each kind. With every
    // kind present, 1 + 2 + 1 + 2 + 1 inputs take seven units, and the screen comes last.
    const Case cases[] = {
        {"nothing", false, 0, 0, 0, false, {}},
        {"texture and screen", false, 1, 0, 0, true, {{S::Texture, 0}, {S::Screen, 0}}},
        {"feedback, texture, screen", true, 1, 0, 0, true, {{S::Feedback, 0}, {S::Texture, 0}, {S::Screen, 0}}},
        {"every kind",
         true,
         2,
         1,
         2,
         true,
         {{S::Feedback, 0},
          {S::Texture, 0},
          {S::Texture, 1},
          {S::FontTexture, 0},
          {S::InputEffect, 0},
          {S::InputEffect, 1},
          {S::Screen, 0}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(planInputUnits(c.feedback, c.textures, c.fontTextures, c.effects, c.screen), c.expected) << c.label;
}
