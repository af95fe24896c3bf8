/*
 * Creates OpenGL textures along one shared path: generate makes and binds a texture object with
 * its wrap and filter modes, then the calling function uploads level 0 to that binding. A current
 * GL context is needed.
 */
#include "render/TextureMaker.h"

#include <GL/glew.h>

namespace velloran {

namespace {

uint32_t generate(int wrap) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    // The default minifying filter reads mipmaps; with only level 0 uploaded, the texture would be
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return texture;
}

}  // namespace

uint32_t makeTexture(int width, int height, const void* pixels, int wrap) {
    const uint32_t texture = generate(wrap);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    return texture;
}

uint32_t makeByteTexture(int width, int height) {
    const uint32_t texture = generate(GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    return texture;
}

uint32_t makeClampedTexture(int width, int height, const void* pixels) {
    return makeTexture(width, height, pixels, GL_CLAMP_TO_EDGE);
}

uint32_t makeClampedRgbTexture(int width, int height, const void* pixels) {
    const uint32_t texture = generate(GL_CLAMP_TO_EDGE);
    // With alignment 4, a row of 3 RGB texels holds 9 bytes and the next row starts at byte 12.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    return texture;
}

}  // namespace velloran
