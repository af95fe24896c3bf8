/*
 * Checks the GLSL coordinate table generated for a text laid out in a font atlas. The expected
 * numbers are computed from the same open font through SDL_ttf, so the tests depend on the layout
 * rules and not on the exact size of the glyphs.
 */
#include "render/GlyphMetrics.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace velloran;

namespace {

constexpr const char* FontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class GlyphMetrics : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(TTF_Init(), 0);
        font = TTF_OpenFont(FontPath, 16);
        ASSERT_NE(font, nullptr) << FontPath;
        lineSkip = TTF_FontLineSkip(font);
    }
    void TearDown() override {
        // TearDown also runs after a failed SetUp, when the font may be null. The font has to be
        // closed before TTF_Quit shuts the library down.
        if (font) TTF_CloseFont(font);
        TTF_Quit();
    }
    int advance(char c) {
        int a = 0;
        TTF_GlyphMetrics32(font, static_cast<Uint32>(c), nullptr, nullptr, nullptr, nullptr, &a);
        return a;
    }
    std::string entry(float x, float y, float w, float h, const char* separator, char c) {
        char line[200];
        std::snprintf(line, sizeof line, "    vec4(%0.6f, %0.6f, %0.6f, %0.6f)%s // %c\n", static_cast<double>(x),
                      static_cast<double>(y), static_cast<double>(w), static_cast<double>(h), separator, c);
        return line;
    }

    TTF_Font* font = nullptr;
    int lineSkip = 0;
};

}  // namespace

TEST_F(GlyphMetrics, OneLineGivesOneEntryPerCharacter) {
    const float a = static_cast<float>(advance('a'));
    const float b = static_cast<float>(advance('b'));
    const float h = static_cast<float>(lineSkip) / 64.0f;
    ASSERT_GT(a, 0.0f);
    // The second x is the first character's advance divided by the atlas width of 256, and the
    // last entry has no comma.
    const std::string expected = "const int coord_count = 2;\nconst vec4 coords[2] = vec4[2](\n" +
                                 entry(0, 0, a / 256.0f, h, ",", 'a') + entry(a / 256.0f, 0, b / 256.0f, h, "", 'b') +
                                 "\n);\n\n/*\nab\n*/";
    EXPECT_EQ(glyphMetricsGlsl(font, "ab", 256, 64), expected);
}

TEST_F(GlyphMetrics, LineBreaksAndCarriageReturnsMakeNoEntry) {
    const float a = static_cast<float>(advance('a'));
    const float b = static_cast<float>(advance('b'));
    // In "a\r\nb\n" five characters give two entries: the line feed returns x to 0 and moves y
    // down by one line skip, so b sits at (0, h).
    const float h = static_cast<float>(lineSkip) / 64.0f;
    // A trailing line feed leaves the last entry's comma in place.
    EXPECT_EQ(glyphMetricsGlsl(font, "a\r\nb\n", 256, 64),
              "const int coord_count = 2;\nconst vec4 coords[2] = vec4[2](\n" + entry(0, 0, a / 256.0f, h, ",", 'a') +
                  entry(0, h, b / 256.0f, h, ",", 'b') + "\n);\n\n/*\na\r\nb\n\n*/");
    EXPECT_EQ(glyphMetricsGlsl(font, "", 256, 64),
              "const int coord_count = 0;\nconst vec4 coords[0] = vec4[0](\n\n);\n\n/*\n\n*/");
}
