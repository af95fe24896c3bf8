#pragma once
// Built-in GLSL texts shared by the whole program.
//
// DefaultVertexSource  the vertex shader of every new program: passes the quad's "vp" through.
// ShaderToyHeader      put in front of a fragment shader written in the "mainImage" style. Its
//                      text stays as it always was, so projects and the default source keep
//                      their bytes; a source starting with it compiles as written, and only
//                      when that fails is it tried with the full set of ShaderToy inputs in
//                      the header's place (see ShaderToySource.h).
// DefaultMainImage     the fragment body a brand-new project starts with.

#include <string>
#include <string_view>

namespace velloran {

inline constexpr std::string_view DefaultVertexSource =
    "#version 150\n"
    "\n"
    "in vec3 vp;\n"
    "\n"
    "void main() {\n"
    "gl_Position = vec4(vp, 1.0);\n"
    "}\n";

inline constexpr std::string_view ShaderToyHeader =
    "#version 150\n"
    "#define mainImage(X,Y) main()\n"
    "#define iResolution resolution\n"
    "#define iTime beat\n"
    "#define fragCoord (gl_FragCoord.xy)\n"
    "#define iChannel0 tex\n"
    "#define iChannel1 tex1\n"
    "#define iChannel2 tex2\n"
    "#define iChannel3 tex3\n"
    "uniform int sound;\n"
    "uniform float beat;\n"
    "uniform sampler2D tex;\n"
    "uniform vec2 resolution;\n"
    "vec2 iMouse = vec2(0., 0.);\n"
    "out vec4 fragColor;\n"
    "\n";

inline constexpr std::string_view DefaultMainImage =
    "void mainImage(out vec4 fragColor, in vec2 fragCoord)\n"
    "{\n"
    "    // Normalized pixel coordinates (from 0 to 1)\n"
    "    vec2 uv = fragCoord/iResolution.xy;\n"
    "\n"
    "    // Time varying pixel color\n"
    "    vec3 col = 0.5 + 0.5*cos(iTime+uv.xyx+vec3(0,2,4));\n"
    "\n"
    "    // Output to screen\n"
    "    fragColor = vec4(col,1.0);\n"
    "}\n";

// The fragment source of a brand-new project's program: the header, then the default body.
inline std::string defaultFragmentSource() { return std::string(ShaderToyHeader) + std::string(DefaultMainImage); }

// The editor's "Add ShaderToy header": the header in front of an existing fragment source.
inline std::string withShaderToyHeader(std::string_view fragmentSource) {
    return std::string(ShaderToyHeader) + std::string(fragmentSource);
}

}  // namespace velloran
