#include "render/Texture.h"

#include <GL/glew.h>
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>

#include "render/Surface.h"
#include "render/TextureMaker.h"

namespace velloran {

Texture::Texture(std::string textureName, const void* bytes, std::size_t length)
    : imageBytes(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + length),
      name(std::move(textureName)) {
    decodeAndUpload();
}

Texture::Texture(int blankWidth, int blankHeight) : width(blankWidth), height(blankHeight) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "Texture %p (%d x %d)", static_cast<void*>(this), width,
                  height);
    name = buffer;
    SurfacePtr canvas = makeRgbaSurface(width, height);
    glTexture = makeClampedTexture(width, height, canvas ? canvas->pixels : nullptr);
}

Texture::~Texture() {
    if (glTexture != 0) glDeleteTextures(1, &glTexture);
}

void Texture::decodeAndUpload() {
    if (glTexture != 0) glDeleteTextures(1, &glTexture);
    glTexture = 0;
    width = height = 0;
    if (imageBytes.empty()) return;
    SDL_RWops* stream = SDL_RWFromConstMem(imageBytes.data(), static_cast<int>(imageBytes.size()));
    SurfacePtr image(IMG_Load_RW(stream, 1));
    if (!image) return;
    SurfacePtr canvas = makeRgbaSurface(image->w, image->h);
    if (!canvas) return;
    SDL_BlitSurface(image.get(), nullptr, canvas.get(), nullptr);
    glTexture = makeClampedTexture(image->w, image->h, canvas->pixels);
    width = image->w;
    height = image->h;
}

}  // namespace velloran
