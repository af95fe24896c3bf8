#pragma once
// ShaderToy's JSON description of shaders, read into plain records. Two shapes are accepted:
//   the API's        {"Shader": {"ver": "0.1", "info": {...}, "renderpass": [...]}}
//   the site export  [ {"ver": ..., "info": {...}, "renderpass": [...]}, ... ]
// Each render pass: "type" ("image", "buffer", "common", "cubemap", "sound"), "name", "code"
// (or, from tools that keep each pass in a file of its own, an empty or missing "code" and a
// "filename" beside the document), "inputs" (id, "src" or "filepath", "ctype", "channel" 0..3,
// "sampler" {filter, wrap, vflip, srgb, internal}) and "outputs" (id, channel).
//
// The document is read by the program's own JSON parser and its strict number rules: a number
// that is no 32-bit integer where one is read (a channel of 4294967297 or 1.0) is refused, not
// cut down. Anything else, or a document whose passes cannot be put together (a buffer input
// naming no buffer, two inputs on one channel, no Image pass, an input or pass type that is
// unknown, a pass with neither code nor a file), is refused with a LoadError whose message is
// one line saying why. Only readShaderToyPassFiles touches files.

#include <string>
#include <string_view>
#include <vector>

namespace velloran {

enum class ShaderToyPassType { Image, Buffer, Common, Cubemap, Sound };

enum class ShaderToyInputType {
    Texture,   // a 2-D image ("texture")
    Cubemap,   // a cube map image set ("cubemap")
    Volume,    // a 3-D texture ("volume")
    Video,     // a movie, read as a 2-D texture ("video")
    Webcam,    // a camera, read as a 2-D texture ("webcam")
    Buffer,    // the output of a Buffer or Cubemap pass ("buffer")
    Keyboard,  // 256 x 3 key states ("keyboard")
    Music,     // spectrum and waveform of a sound ("music", "musicstream", "mic")
};

struct ShaderToySampler {
    std::string filter = "linear";  // "nearest", "linear" or "mipmap"
    std::string wrap = "clamp";     // "clamp" or "repeat"
    bool vflip = false;             // media textures: row 0 is the image's bottom row
};

struct ShaderToyPassInput {
    ShaderToyInputType type = ShaderToyInputType::Texture;
    std::string id;      // as written (number or text)
    std::string source;  // "src" or "filepath": the media's path on the site
    int channel = 0;     // iChannel0 .. iChannel3
    ShaderToySampler sampler;
    int bufferPass = -1;  // Buffer inputs: index of the pass whose output it reads
};

struct ShaderToyPass {
    ShaderToyPassType type = ShaderToyPassType::Image;
    std::string name;      // "Buf A", "Image", ... (the type's usual name when absent)
    std::string code;      // the pass's GLSL; empty until read when it lives in `filename`
    std::string filename;  // "filename": the file beside the document holding the code
    std::vector<ShaderToyPassInput> inputs;
    std::vector<std::string> outputIds;
};

struct ShaderToyShader {
    std::string id;
    std::string name;                   // the shader's title ("shadertoy" when it has none)
    std::vector<ShaderToyPass> passes;  // in the document's order
};

// The shaders of a document in either shape, in order. Throws LoadError.
std::vector<ShaderToyShader> parseShaderToyDocument(std::string_view text);

// Reads the code of every pass whose "code" is empty from its "filename" in `folder` (the
// document's own folder; "" for the working directory). The name must be a relative path inside
// that folder (the project's path rule). Throws LoadError naming the pass and the file when the
// name is refused, the file cannot be read or it is empty.
void readShaderToyPassFiles(std::vector<ShaderToyShader>& shaders, const std::string& folder);

// The usual name of a pass of `type` numbered `index` among its type ("Buf A" for the first
// buffer, "Image", "Common", "Cube A", "Sound").
std::string shaderToyPassName(ShaderToyPassType type, int index);

}  // namespace velloran
