/*
 * Pins the built-in shader texts by length and key fragments, so changing a text's length fails
 * here.
 */
#include "render/ShaderSources.h"

#include <gtest/gtest.h>

using namespace velloran;

TEST(BuiltInTexts, ExactLengthsAndShape) {
    EXPECT_EQ(DefaultVertexSource.size(), 72u);
    EXPECT_EQ(ShaderToyHeader.size(), 356u);
    EXPECT_EQ(DefaultMainImage.size(), 293u);
    // The macro discards both parameters, so a two-argument mainImage definition compiles as
    // main().
    EXPECT_TRUE(ShaderToyHeader.starts_with("#version 150\n#define mainImage(X,Y) main()\n"));
    EXPECT_TRUE(ShaderToyHeader.ends_with("out vec4 fragColor;\n\n"));
    EXPECT_NE(DefaultMainImage.find("\n\n    // Output to screen\n"), std::string_view::npos);
    // Plain concatenation, with no separator added.
    EXPECT_EQ(defaultFragmentSource(), std::string(ShaderToyHeader) + std::string(DefaultMainImage));
}
