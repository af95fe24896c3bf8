#pragma once
// The smallest complete project the end-to-end tests play: one effect filling the screen with
// one colour.

#include <cstdio>
#include <string>

#include "persistence/Base64.h"

namespace velloran::test {

// A complete JSON project: one effect filling the screen with `colour` ("r, g, b, a", each 0 to
// 1), drawn from beat 0 to 64 and ending at `endBeat`; 120 bpm and no offset, so a beat is half a
// second. `music` is the soundtrack's bytes, none by default.
inline std::string colourProject(const char* colour, float endBeat, const std::string& music = "") {
    const std::string fragment =
        std::string("#version 150\\nout vec4 fragColor;\\nvoid main() { fragColor = vec4(") + colour + "); }\\n";
    char end[32];
    std::snprintf(end, sizeof end, "%.6f", endBeat);
    return std::string(R"({
  "shaders" : [{"vertex_shader_filename" : "resources/default.vert", "fragment_shader_filename" : "resources/fill.frag",
      "vertex_shader_source" : "#version 150\nin vec3 vp;\nvoid main() { gl_Position = vec4(vp, 1.0); }\n",
      "fragment_shader_source" : ")") +
           fragment + R"(", "uniform_defs" : []}],
  "effects" : [{"name" : "fill", "program" : "resources/fill.frag", "textures" : [], "effects" : [], "font_textures" : [],
      "feedback" : false, "screen_texture" : false}],
  "events" : [{"type" : 1, "name" : "fill", "effect" : "fill", "start_beat" : 0.0, "end_beat" : 64.0, "visible" : "true"}],
  "music" : ")" +
           base64Encode(music) + R"(", "bpm" : 120.0, "beat_offset" : 0.0, "end_beat" : )" + end + "\n}";
}

}  // namespace velloran::test
