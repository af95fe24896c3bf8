#pragma once
// A TrueType font file kept whole in memory and opened with SDL_ttf at one point size, with a
// 320 x 240 preview atlas of its printable ASCII glyphs. Font textures render their text with
// it; `metricsGlsl` describes where each character of a text lands on such a texture.
//
// SDL_ttf is initialised on first use if start-up has not done it.
//
// JSON: "name", "ptsize", "filename" and, unless the project is saved with its files,
// "font_buffer" (base64); without "font_buffer" the bytes come from the file `filename`.
// Binary: name and file name as string records, the point size as i32, the bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "persistence/ByteBuffer.h"
#include "persistence/ISerializable.h"
#include "render/LoadOptions.h"

struct _TTF_Font;

namespace velloran {

inline constexpr int FontAtlasWidth = 320;
inline constexpr int FontAtlasHeight = 240;

class Font : public ISerializable {
public:
    // The font file at `path` (LoadError "File not found: <path>" when it cannot be opened),
    // named "<path> (<size> pt)".
    Font(const std::string& path, int pointSize, LoadOptions options = {});
    // Bytes already in memory; `name` is the display name and key.
    Font(std::string name, std::string filename, std::vector<uint8_t> bytes, int pointSize, LoadOptions options = {});
    explicit Font(JsonValue& value, LoadOptions options = {});  // fromJson, then openFont
    explicit Font(BinaryReader& in, LoadOptions options = {});  // readBinary, then openFont
    ~Font() override;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Opens `ttfFont` from `fontBytes` at `pointSize` and builds the atlas. A file SDL_ttf
    // cannot open leaves `ttfFont` null; text rendered with it gives nothing.
    void openFont();

    // GLSL text with one vec4 (left, top, advance, line height) per character of `text`, in
    // texture coordinates of a font texture of width x height pixels.
    std::string metricsGlsl(std::string_view text, int width, int height) const;

    // With `projectFiles` the bytes are written to the file `filename` (SaveError when the name
    // points outside the working directory or the write fails) and left out of the JSON.
    JsonValue toJson(bool projectFiles) override;
    void writeBinary(BinaryWriter& out) override;
    void fromJson(JsonValue& value) override;
    void readBinary(BinaryReader& in) override;

    LoadOptions loadOptions;
    std::string name;
    std::string filename;
    ByteBuffer fontBytes;
    int32_t pointSize = 0;
    uint32_t atlasTexture = 0;
    _TTF_Font* ttfFont = nullptr;

private:
    void closeFont();
    void buildAtlas();
};

}  // namespace velloran
