#pragma once
// Where each character of a text lands on a font texture, as GLSL a shader can paste in:
//
//     const int coord_count = 2;
//     const vec4 coords[2] = vec4[2](
//         vec4(0.000000, 0.000000, 0.031250, 0.234375), // a
//         vec4(0.031250, 0.000000, 0.031250, 0.234375) // b
//     );
//
// Each entry is (left, top, advance, line height) in texture coordinates of a canvas of the
// given size, first line at the top, without the wrapping and centring of rendered text.
// Carriage returns are skipped; a line feed moves to the next line and produces no entry.
// Needs SDL_ttf only.

#include <string>
#include <string_view>

struct _TTF_Font;

namespace velloran {

std::string glyphMetricsGlsl(_TTF_Font* font, std::string_view text, int width, int height);

}  // namespace velloran
