#pragma once
// An image file kept whole in memory (its encoded bytes) with the GL texture decoded from it.
// Its name is the image's file path and its key in JSON references.
//
// Decoding blits the image onto a transparent RGBA canvas, so an image with an alpha channel
// ends up with its colour multiplied by alpha. An image that does not decode gives texture 0
// and size 0 x 0; binding it binds no texture. Loaded data-only (LoadOptions) it keeps its
// bytes and is not decoded: texture 0, size 0 x 0.
//
// JSON: "name" and, unless the project is saved with its files, "image_buffer" (base64). Without
// "image_buffer" the bytes are read from the file `name` (a missing file: ByteBuffer::fromFile). Binary: name as a string record, then
// the bytes as a byte-buffer record; a blank texture (no bytes) writes nothing.

#include <cstdint>
#include <memory>
#include <string>

#include "persistence/ByteBuffer.h"
#include "persistence/ISerializable.h"
#include "render/LoadOptions.h"

namespace velloran {

class Texture : public ISerializable {
public:
    // The file's bytes (a missing file gives a notice and no texture); `name` = the path.
    explicit Texture(const std::string& path, LoadOptions options = {});
    // Name and encoded bytes in memory (built-in images).
    Texture(std::string name, const void* bytes, std::size_t length, LoadOptions options = {});
    // A blank zero-filled texture of the given size with no bytes (the sound texture).
    Texture(int width, int height, LoadOptions options = {});
    explicit Texture(JsonValue& value, LoadOptions options = {});  // fromJson
    explicit Texture(BinaryReader& in, LoadOptions options = {});  // readBinary
    ~Texture() override;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Decodes `imageBytes` and uploads the result into a new GL texture.
    void decodeAndUpload();

    // With `projectFiles` the bytes are written to the file `name` (SaveError when the name
    // points outside the working directory or the write fails) and left out of the JSON.
    JsonValue toJson(bool projectFiles) override;
    void writeBinary(BinaryWriter& out) override;
    void fromJson(JsonValue& value) override;
    void readBinary(BinaryReader& in) override;

    LoadOptions loadOptions;
    uint32_t glTexture = 0;
    std::unique_ptr<ByteBuffer> imageBytes;  // none for a blank texture
    std::string name;
    int32_t width = 0;
    int32_t height = 0;
};

}  // namespace velloran
