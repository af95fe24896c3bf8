#include "render/Font.h"

#include <GL/glew.h>
#include <SDL.h>
#include <SDL_ttf.h>

#include "render/GlyphMetrics.h"
#include "render/Surface.h"
#include "render/TextureMaker.h"

namespace velloran {

Font::Font(std::string fontName, std::string path, std::vector<uint8_t> bytes, int size)
    : name(std::move(fontName)), filename(std::move(path)), fontBytes(std::move(bytes)),
      pointSize(size) {
    openFont();
}

Font::~Font() { closeFont(); }

void Font::closeFont() {
    if (ttfFont) TTF_CloseFont(ttfFont);
    ttfFont = nullptr;
    if (atlasTexture != 0) glDeleteTextures(1, &atlasTexture);
    atlasTexture = 0;
}

void Font::openFont() {
    closeFont();
    if (!TTF_WasInit()) TTF_Init();
    if (!fontBytes.empty()) {
        // The stream reads `fontBytes` in place; SDL_ttf closes it together with the font.
        SDL_RWops* stream = SDL_RWFromConstMem(fontBytes.data(), static_cast<int>(fontBytes.size()));
        ttfFont = TTF_OpenFontRW(stream, 1, pointSize);
    }
    buildAtlas();
}

void Font::buildAtlas() {
    SurfacePtr atlas = makeRgbaSurface(FontAtlasWidth, FontAtlasHeight);
    if (!atlas) return;
    if (ttfFont) {
        const SDL_Color white{255, 255, 255, 255};
        int x = 0;
        int y = 0;
        for (Uint16 c = 32; c <= 126; ++c) {
            SurfacePtr glyph(TTF_RenderGlyph_Blended(ttfFont, c, white));
            if (!glyph) continue;
            const int w = glyph->w;
            const int h = glyph->h;
            if (x + w > FontAtlasWidth) {
                y += h;
                x = 0;
            }
            if (y + h > FontAtlasHeight) break;
            SDL_Rect source{0, 0, w, h};
            SDL_Rect target{x, y, w, h};
            SDL_BlitSurface(glyph.get(), &source, atlas.get(), &target);
            x += w;
        }
    }
    atlasTexture = makeClampedTexture(FontAtlasWidth, FontAtlasHeight, atlas->pixels);
}

std::string Font::metricsGlsl(std::string_view text, int width, int height) const {
    return glyphMetricsGlsl(ttfFont, text, width, height);
}

}  // namespace velloran
