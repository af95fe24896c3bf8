/*
 * Keeps a font as its file bytes plus a point size, and makes from them an open SDL_ttf font and
 * an atlas texture of the printable ASCII glyphs. Each constructor fills the stored fields first
 * and then calls openFont, which releases the earlier handles before it makes new ones. The bytes
 * must outlive the open font, which reads from them.
 */
#include "render/Font.h"

#include <GL/glew.h>
#include <SDL.h>
#include <SDL_ttf.h>

#include <climits>
#include <cstdio>

#include "persistence/BinaryStream.h"
#include "persistence/JsonValue.h"
#include "render/GlyphMetrics.h"
#include "persistence/ResourcePath.h"
#include "render/Surface.h"
#include "render/TextureMaker.h"

namespace velloran {

Font::Font(std::string fontName, std::string path, std::vector<uint8_t> bytes, int size, LoadOptions options)
    : loadOptions(options),
      name(std::move(fontName)),
      filename(std::move(path)),
      fontBytes(std::move(bytes)),
      pointSize(size) {
    openFont();
}

Font::Font(const std::string& path, int size, LoadOptions options)
    : loadOptions(options), filename(path), fontBytes(ByteBuffer::fromFile(path)), pointSize(size) {
    char buffer[1024];
    // "a.ttf" at size 24 is named "a.ttf (24 pt)"; snprintf cuts a name longer than 1023 bytes.
    std::snprintf(buffer, sizeof buffer, "%s (%d pt)", path.c_str(), size);
    name = buffer;
    openFont();
}

Font::Font(JsonValue& value, LoadOptions options) : loadOptions(options) {
    fromJson(value);
    openFont();
}

Font::Font(BinaryReader& in, LoadOptions options) : loadOptions(options) {
    readBinary(in);
    openFont();
}

Font::~Font() { closeFont(); }

JsonValue Font::toJson(bool projectFiles) {
    JsonValue json = JsonValue::object();
    json.member("name") = JsonValue(name);
    json.member("ptsize") = JsonValue(pointSize);
    json.member("filename") = JsonValue(filename);
    resourceBytesToJson(json, "font_buffer", filename, fontBytes, projectFiles);
    return json;
}

// readBinary reads these fields in the same order, so the two must change together.
void Font::writeBinary(BinaryWriter& out) {
    out.writeString(name);
    out.writeString(filename);
    out.writeInt32(pointSize);
    fontBytes.writeBinary(out);
}

void Font::fromJson(JsonValue& value) {
    name = value.member("name").toText();
    pointSize = value.member("ptsize").toInt();
    filename = value.member("filename").toText();
    // Needs `filename`, so it comes after that is read. The new bytes take effect only through a
    // following openFont, as in the constructor.
    fontBytes = resourceBytesFromJson(value, "font_buffer", filename);
}

void Font::readBinary(BinaryReader& in) {
    name = in.readString();
    filename = in.readString();
    pointSize = in.readInt32();
    fontBytes = ByteBuffer(in);
}

// Resetting both handles makes a second call harmless; openFont and the destructor rely on that.
void Font::closeFont() {
    if (ttfFont) TTF_CloseFont(ttfFont);
    ttfFont = nullptr;
    if (atlasTexture != 0) glDeleteTextures(1, &atlasTexture);
    atlasTexture = 0;
}

void Font::openFont() {
    closeFont();
    // The font is opened only to draw its atlas and texts.
    if (loadOptions.dataOnly) return;
    if (!TTF_WasInit()) TTF_Init();
    // SDL_RWFromConstMem takes its size as an int, hence the upper limit. With no usable bytes
    // `ttfFont` stays null and buildAtlas still makes a texture, without glyphs.
    if (!fontBytes.empty() && fontBytes.length() <= INT_MAX) {
        // The stream reads `fontBytes` in place; SDL_ttf closes it together with the font.
        SDL_RWops* stream = SDL_RWFromConstMem(fontBytes.data.data(), static_cast<int>(fontBytes.length()));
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
            // Glyphs fill rows from left to right; one that ends exactly at the right edge still
            // fits.
            if (x + w > FontAtlasWidth) {
                y += h;
                x = 0;
            }
            // Ends the whole loop, so the remaining characters are left out of a full atlas.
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
