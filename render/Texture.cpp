/*
 * Keeps an image's encoded bytes and makes a GL texture from them. The constructors that take a
 * path, bytes, JSON or a binary stream all fill imageBytes and then go through decodeAndUpload,
 * while a blank texture has no bytes and uploads a zeroed canvas. Saving writes the encoded bytes,
 * not the decoded pixels. Uploading and destroying need the GL context to be current.
 */
#include "render/Texture.h"

#include <GL/glew.h>
#include <SDL.h>
#include <SDL_image.h>

#include <climits>
#include <cstdio>

#include "persistence/BinaryStream.h"
#include "persistence/JsonValue.h"
#include "persistence/ResourcePath.h"
#include "persistence/WholeFile.h"
#include "render/Surface.h"
#include "render/TextureMaker.h"

namespace velloran {

namespace {

bool opaque(const SDL_Surface& image) {
    for (int y = 0; y < image.h; ++y) {
        // Rows are stepped by pitch, which may include padding; the wider type keeps the product
        // from overflowing int.
        const auto* row = static_cast<const uint8_t*>(image.pixels) + static_cast<std::ptrdiff_t>(y) * image.pitch;
        for (int x = 0; x < image.w; ++x)
            if (row[4 * x + 3] != 0xFF) return false;
    }
    return true;
}

// The decoded image straight into a texture where GL takes its layout and the RGBA canvas would
// add nothing: opaque RGB (no colour key) and RGBA that is opaque all over. Returns 0 for any
// other image, which goes through the canvas (that multiplies colour by alpha).
uint32_t uploadAsDecoded(SDL_Surface& image) {
    // The pixels of a surface that must be locked cannot be read directly.
    if (SDL_HasColorKey(&image) || SDL_MUSTLOCK(&image)) return 0;
    const uint32_t format = image.format->format;
    // The row length must be the width's bytes rounded up to a multiple of 4, GL's default row
    // alignment: 5 pixels take 15 bytes and need a pitch of 16.
    if (format == SDL_PIXELFORMAT_RGB24 && image.pitch == ((image.w * 3 + 3) & ~3))
        return makeClampedRgbTexture(image.w, image.h, image.pixels);
    if (format == SDL_PIXELFORMAT_RGBA32 && image.pitch == image.w * 4 && opaque(image))
        return makeClampedTexture(image.w, image.h, image.pixels);
    return 0;
}

}  // namespace

Texture::Texture(const std::string& path, LoadOptions options)
    : loadOptions(options), imageBytes(std::make_unique<ByteBuffer>(readWholeFile(path))), name(path) {
    decodeAndUpload();
}

Texture::Texture(std::string textureName, const void* bytes, std::size_t length, LoadOptions options)
    : loadOptions(options), imageBytes(std::make_unique<ByteBuffer>(length, bytes)), name(std::move(textureName)) {
    decodeAndUpload();
}

Texture::Texture(int blankWidth, int blankHeight, LoadOptions options)
    : loadOptions(options), width(blankWidth), height(blankHeight) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "Texture %p (%d x %d)", static_cast<void*>(this), width, height);
    name = buffer;
    SurfacePtr canvas = makeRgbaSurface(width, height);
    glTexture = canvas && !loadOptions.dataOnly ? makeClampedTexture(width, height, canvas->pixels) : 0;
}

// A virtual call from a constructor runs this class's own fromJson; an override in a derived class
// is not reached.
Texture::Texture(JsonValue& value, LoadOptions options) : loadOptions(options) { fromJson(value); }

Texture::Texture(BinaryReader& in, LoadOptions options) : loadOptions(options) { readBinary(in); }

Texture::~Texture() {
    if (glTexture != 0) glDeleteTextures(1, &glTexture);
}

void Texture::decodeAndUpload() {
    // The old texture and size go first, so each early return below leaves texture 0 and size 0 x
    // 0.
    if (glTexture != 0) glDeleteTextures(1, &glTexture);
    glTexture = 0;
    width = height = 0;
    if (loadOptions.dataOnly) return;
    // SDL takes the length as an int, hence the upper limit.
    if (!imageBytes || imageBytes->empty() || imageBytes->length() > INT_MAX) return;
    SDL_RWops* stream = SDL_RWFromConstMem(imageBytes->data.data(), static_cast<int>(imageBytes->length()));
    // The 1 makes SDL_image close the stream, also when decoding fails.
    SurfacePtr image(IMG_Load_RW(stream, 1));
    if (!image) return;
    glTexture = uploadAsDecoded(*image);
    if (glTexture == 0) {
        SurfacePtr canvas = makeRgbaSurface(image->w, image->h);
        if (!canvas) return;
        // SDL blends a source with alpha by default: red 200 at alpha 128 lands on the empty
        // canvas as about 100, with alpha still 128.
        SDL_BlitSurface(image.get(), nullptr, canvas.get(), nullptr);
        glTexture = makeClampedTexture(image->w, image->h, canvas->pixels);
    }
    width = image->w;
    height = image->h;
}

JsonValue Texture::toJson(bool projectFiles) {
    JsonValue json = JsonValue::object();
    json.member("name") = JsonValue(name);
    if (!imageBytes) return json;
    resourceBytesToJson(json, "image_buffer", name, *imageBytes, projectFiles);
    return json;
}

void Texture::writeBinary(BinaryWriter& out) {
    if (!imageBytes) return;
    out.writeString(name);
    imageBytes->writeBinary(out);
}

void Texture::fromJson(JsonValue& value) {
    // The name is read first because the bytes may have to come from the file it names.
    name = value.member("name").toText();
    imageBytes = std::make_unique<ByteBuffer>(resourceBytesFromJson(value, "image_buffer", name));
    decodeAndUpload();
}

void Texture::readBinary(BinaryReader& in) {
    name = in.readString();
    imageBytes = std::make_unique<ByteBuffer>(in);
    decodeAndUpload();
}

}  // namespace velloran
