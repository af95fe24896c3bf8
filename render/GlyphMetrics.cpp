/*
 * Walks a text with a pen position in pixels and writes one GLSL vec4 for each character that is
 * not a line break, dividing positions and sizes by the canvas size. The entries are collected
 * first, because the array header before them needs their final count.
 */
#include "render/GlyphMetrics.h"

#include <SDL_ttf.h>

#include <cstdio>

namespace velloran {

std::string glyphMetricsGlsl(TTF_Font* font, std::string_view text, int width, int height) {
    // Without a font the line height and the advances are 0, so the pen never moves.
    const int lineSkip = font ? TTF_FontLineSkip(font) : 0;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    int x = 0;
    int y = 0;
    int count = 0;
    std::string entries;
    char line[256];
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') continue;
        if (c == '\n') {
            y += lineSkip;
            x = 0;
            continue;
        }
        int advance = 0;
        // Bytes above 127 widen as signed chars, as the text arrives; SDL_ttf reports no glyph.
        if (font)
            TTF_GlyphMetrics32(font, static_cast<Uint32>(static_cast<int>(c)), nullptr, nullptr, nullptr, nullptr,
                               &advance);
        const char* separator = i + 1 == text.size() ? "" : ",";
        // On a canvas 512 wide, an advance of 16 gives 0.031250, and the next character starts
        // there. The trailing slashes open a GLSL comment showing the character.
        std::snprintf(line, sizeof line, "    vec4(%0.6f, %0.6f, %0.6f, %0.6f)%s // ",
                      static_cast<double>(static_cast<float>(x) / w), static_cast<double>(static_cast<float>(y) / h),
                      static_cast<double>(static_cast<float>(advance) / w),
                      static_cast<double>(static_cast<float>(lineSkip) / h), separator);
        entries += line;
        entries += c;  // appended directly so a zero byte survives
        entries += '\n';
        x += advance;
        ++count;
    }
    // Line breaks are not counted: "a", a line feed and "b" give 2.
    char header[128];
    std::snprintf(header, sizeof header, "const int coord_count = %d;\nconst vec4 coords[%d] = vec4[%d](\n", count,
                  count, count);
    std::string result = header;
    result += entries;
    result += "\n);\n\n/*\n";
    result += text;
    result += "\n*/";
    return result;
}

}  // namespace velloran
