#pragma once
// A TrueType font file kept whole in memory and opened with SDL_ttf at one point size, with a
// 320 x 240 preview atlas of its printable ASCII glyphs. Font textures render their text with
// it; `metricsGlsl` describes where each character of a text lands on such a texture.
//
// SDL_ttf is initialised on first use if start-up has not done it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct _TTF_Font;

namespace velloran {

inline constexpr int FontAtlasWidth = 320;
inline constexpr int FontAtlasHeight = 240;

class Font {
public:
    // Bytes already in memory; `name` is the display name and key.
    Font(std::string name, std::string filename, std::vector<uint8_t> bytes, int pointSize);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Opens `ttfFont` from `fontBytes` at `pointSize` and builds the atlas. A file SDL_ttf
    // cannot open leaves `ttfFont` null; text rendered with it gives nothing.
    void openFont();

    // GLSL text with one vec4 (left, top, advance, line height) per character of `text`, in
    // texture coordinates of a font texture of width x height pixels.
    std::string metricsGlsl(std::string_view text, int width, int height) const;

    std::string name;
    std::string filename;
    std::vector<uint8_t> fontBytes;
    int32_t pointSize = 0;
    uint32_t atlasTexture = 0;
    _TTF_Font* ttfFont = nullptr;

private:
    void closeFont();
    void buildAtlas();
};

}  // namespace velloran
