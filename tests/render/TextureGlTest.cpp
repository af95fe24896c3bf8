/*
 * These tests run image and font textures through a real GL context and read the pixels back to
 * check them. Images are built as SDL surfaces, saved as PNG and handed to the texture as bytes,
 * so decoding and uploading are tested together. The text tests open a font from memory, draw with
 * it onto a canvas and look at the alpha of the resulting texels. Bad image data, bad font data
 * and a null font are expected to give empty results rather than stop the test.
 */
#include <SDL.h>
#include <SDL_image.h>

#include <memory>
#include <vector>

#include "render/Font.h"
#include "render/FontTexture.h"
#include "render/Surface.h"
#include "render/Texture.h"
#include "tests/render/RenderGlTest.h"
#include "tests/support/TestSupport.h"

using namespace velloran;
using namespace velloran::test;

namespace {

// The font tests depend on this file being installed at this absolute path.
constexpr const char* FontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Converting each char to uint8_t keeps its bit pattern, so bytes above 127 survive even where
// char is signed.
std::vector<uint8_t> fileBytes(const std::string& path) {
    const std::string text = readFile(path);
    return {text.begin(), text.end()};
}

// PNG bytes of a width x height image filled with one RGBA colour.
std::vector<uint8_t> pngOf(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    SurfacePtr image = makeRgbaSurface(width, height);
    // The fill stores the colour as given, without blending, so the PNG holds straight alpha and
    // any premultiplying seen later was done by the texture.
    SDL_FillRect(image.get(), nullptr, SDL_MapRGBA(image->format, r, g, b, a));
    ScratchDir dir;
    const std::string path = dir.file("image.png");
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(IMG_SavePNG(image.get(), path.c_str()), 0);
    return fileBytes(path);
}

using TextureGl = RenderGlTest;

}  // namespace

TEST_F(TextureGl, DecodedAlphaImageHasPremultipliedColour) {
    // Red 255 at alpha 128 premultiplies to 255 * 128 / 255 = 128. The check allows 2 either way
    // for rounding.
    const std::vector<uint8_t> png = pngOf(3, 2, 255, 0, 0, 128);
    Texture texture("resources/half.png", png.data(), png.size());
    ASSERT_NE(texture.glTexture, 0u);
    EXPECT_EQ(texture.width, 3);
    EXPECT_EQ(texture.height, 2);
    const Rgba pixel = texturePixel(texture.glTexture, 3, 2, 1, 1);
    EXPECT_TRUE(colourNear(pixel, {128, 0, 0, 128}, 2)) << describe(pixel);

    // sizeof counts the closing zero too, so 13 bytes are passed. Data that cannot be decoded must
    // leave the texture id and both sizes at 0.
    const char garbage[] = "not an image";
    Texture broken("resources/broken.png", garbage, sizeof garbage);
    EXPECT_EQ(broken.glTexture, 0u);
    EXPECT_EQ(broken.width, 0);
    EXPECT_EQ(broken.height, 0);

    Texture blank(1024, 2);
    EXPECT_NE(blank.glTexture, 0u);
    EXPECT_FALSE(blank.imageBytes);
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
    EXPECT_EQ(blank.name.rfind("Texture ", 0), 0u);
    EXPECT_NE(blank.name.find("(1024 x 2)"), std::string::npos) << blank.name;
}

// Opaque images, RGB (rows padded to 4 bytes) or RGBA, reach the texture texel for texel with
// alpha 1, whichever way they are uploaded.
TEST_F(TextureGl, OpaqueImagesKeepEveryTexel) {
    // Width 3 makes the padding matter: an RGB row has 9 bytes of colour, padded to 12, while an
    // RGBA row has exactly 12. At width 4 neither would have padding and a wrong row length would
    // go unnoticed.
    constexpr int W = 3, H = 2;
    for (const bool alpha : {false, true}) {
        SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, W, H, alpha ? 32 : 24,
                                                            alpha ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24);
        ASSERT_NE(image, nullptr);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                SDL_Rect texel{x, y, 1, 1};
                // Each channel follows its own formula, so swapped rows, columns or channels show
                // up. Texel (2,1), for example, is (90, 120, 44).
                SDL_FillRect(image, &texel, SDL_MapRGBA(image->format, 40 * x + 10, 100 * y + 20, 7 * x + 30, 255));
            }
        ScratchDir dir;
        const std::string path = dir.file("opaque.png");
        ASSERT_EQ(IMG_SavePNG(image, path.c_str()), 0);
        SDL_FreeSurface(image);
        const std::vector<uint8_t> png = fileBytes(path);
        Texture texture("resources/opaque.png", png.data(), png.size());
        ASSERT_NE(texture.glTexture, 0u);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const Rgba pixel = texturePixel(texture.glTexture, W, H, x, y);
                const Rgba expected{static_cast<uint8_t>(40 * x + 10), static_cast<uint8_t>(100 * y + 20),
                                    static_cast<uint8_t>(7 * x + 30), 255};
                // No tolerance is needed, because premultiplying by alpha 255 changes nothing.
                EXPECT_TRUE(colourNear(pixel, expected, 0))
                    << (alpha ? "RGBA" : "RGB") << " texel " << x << "," << y << ": " << describe(pixel);
            }
    }
}

TEST_F(TextureGl, FontOpensFromMemoryAndBuildsItsAtlas) {
    Font font("DejaVu (16 pt)", FontPath, fileBytes(FontPath), 16);
    EXPECT_NE(font.ttfFont, nullptr);
    EXPECT_NE(font.atlasTexture, 0u);
    // Glyph "!" (the second of the atlas) is drawn near the top-left corner.
    std::vector<uint8_t> atlas(FontAtlasWidth * FontAtlasHeight * 4);
    glBindTexture(GL_TEXTURE_2D, font.atlasTexture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, atlas.data());
    int covered = 0;
    // Counts texels with some alpha in the top-left 40 x 20 block. Each texel takes 4 bytes and
    // alpha is the last, hence the + 3.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) covered += atlas[static_cast<std::size_t>((y * FontAtlasWidth + x) * 4 + 3)] > 0;
    EXPECT_GT(covered, 0);

    // Three bytes are no font. The object is still constructed, and a null ttfFont is how the
    // failure shows.
    Font unreadable("junk", "junk.ttf", {1, 2, 3}, 12);
    EXPECT_EQ(unreadable.ttfFont, nullptr);
}

TEST_F(TextureGl, SetTextRendersAndUploadsOnlyOnChange) {
    Font font("DejaVu (20 pt)", FontPath, fileBytes(FontPath), 20);
    FontTexture text("title", 64, 32, &font);
    text.setText("Hi");
    int covered = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) covered += texturePixel(text.glTexture, 64, 32, x, y).a > 0;
    EXPECT_GT(covered, 20);

    // Mark the texture behind the font texture's back: the same text must not upload again.
    const uint8_t marker[4] = {1, 2, 3, 4};
    glBindTexture(GL_TEXTURE_2D, text.glTexture);
    // Texel (63,31) is the last one of the 64 x 32 canvas, beyond the reach of the short text. If
    // the marker survives, nothing was uploaded; if it turns clear, the whole canvas was.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 63, 31, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, marker);
    text.setText("Hi");
    EXPECT_TRUE(colourNear(texturePixel(text.glTexture, 64, 32, 63, 31), {1, 2, 3, 4}, 0));
    text.setText("Ho");
    EXPECT_TRUE(colourNear(texturePixel(text.glTexture, 64, 32, 63, 31), {0, 0, 0, 0}, 0));

    // Resizing keeps the text.
    text.width = 80;
    text.resize();
    EXPECT_EQ(text.currentText, "Ho");
    EXPECT_EQ(text.surface->w, 80);
}

TEST_F(TextureGl, CentredTextSitsInTheMiddleAndAFontlessCanvasStaysClear) {
    Font font("DejaVu (20 pt)", FontPath, fileBytes(FontPath), 20);
    // Walks column by column, so the first texel with any alpha gives the leftmost covered column.
    // Returns -1 for a fully clear canvas.
    auto leftmostCovered = [](FontTexture& text) {
        for (int x = 0; x < text.width; ++x)
            for (int y = 0; y < text.height; ++y)
                if (texturePixel(text.glTexture, text.width, text.height, x, y).a > 0) return x;
        return -1;
    };
    FontTexture left("left", 64, 32, &font);
    left.setText("i");
    FontTexture centred("centred", 64, 32, &font);
    // Set before the text, because setting the same text again later would not upload a new
    // picture.
    centred.centered = true;
    centred.setText("i");
    EXPECT_GE(leftmostCovered(left), 0);
    EXPECT_LT(leftmostCovered(left), 8);
    // The middle of the canvas is column 32 and "i" is narrow, so its left edge should fall in
    // columns 25 to 35.
    EXPECT_GT(leftmostCovered(centred), 24);
    EXPECT_LT(leftmostCovered(centred), 36);

    // Without a font the text is still remembered, but no texel is drawn.
    FontTexture fontless("no font", 16, 16, nullptr);
    fontless.setText("anything");
    EXPECT_EQ(fontless.currentText, "anything");
    EXPECT_EQ(leftmostCovered(fontless), -1);
}
