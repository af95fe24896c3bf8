#pragma once
// An image file kept whole in memory (its encoded bytes) with the GL texture decoded from it.
// Its name is the image's file path and its key in JSON references.
//
// Decoding blits the image onto a transparent RGBA canvas, so an image with an alpha channel
// ends up with its colour multiplied by alpha. An image that does not decode gives texture 0
// and size 0 x 0; binding it binds no texture.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velloran {

class Texture {
public:
    // Name and encoded bytes in memory (built-in images, tests).
    Texture(std::string name, const void* bytes, std::size_t length);
    // A blank zero-filled texture of the given size with no bytes (the sound texture).
    Texture(int width, int height);
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Decodes `imageBytes` and uploads the result into a new GL texture.
    void decodeAndUpload();

    uint32_t glTexture = 0;
    std::vector<uint8_t> imageBytes;
    std::string name;
    int width = 0;
    int height = 0;
};

}  // namespace velloran
