/*
 * Makes the samplers and textures an effect's channels need on first use, keeps their GL names,
 * and hands out the same ones on later calls until the destructor deletes them. Image copies go
 * through client memory, while the cube map and the volume are filled with computed bytes. A name
 * of 0 stands for "not made yet", so creation and deletion both test for it. Every method that
 * makes or binds something needs a current GL context, and so does the destructor once anything
 * was made.
 */
#include "render/ChannelResources.h"

#include <cstdint>
#include <cstring>

namespace velloran {

namespace {

GLint minFilterOf(ChannelFilter filter) {
    switch (filter) {
        case ChannelFilter::Nearest: return GL_NEAREST;
        case ChannelFilter::Linear: return GL_LINEAR;
        case ChannelFilter::Mipmap: return GL_LINEAR_MIPMAP_LINEAR;
    }
    return GL_LINEAR;
}

}  // namespace

std::vector<unsigned char> standInNoise(std::size_t count) {
    std::vector<unsigned char> bytes(count);
    // The start value must not be 0: xorshift turns 0 into 0 again, and every byte would be 0.
    uint32_t state = 0x9E3779B9u;
    for (unsigned char& byte : bytes) {
        // xorshift32: fixed and fast; the picture only has to look like noise.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<unsigned char>(state >> 24);
    }
    return bytes;
}

ChannelResources::~ChannelResources() {
    if (!samplers_.empty()) glDeleteSamplers(static_cast<GLsizei>(samplers_.size()), samplers_.data());
    for (const auto& [key, texture] : copies_) glDeleteTextures(1, &texture);
    if (cube_ != 0) glDeleteTextures(1, &cube_);
    if (volume_ != 0) glDeleteTextures(1, &volume_);
}

void ChannelResources::bindSampler(int unit, const EffectChannel& channel) {
    // Fills the list up to the unit asked for, so that the index in samplers_ equals the unit.
    // Asking for unit 2 first makes three samplers.
    while (static_cast<int>(samplers_.size()) <= unit) {
        GLuint sampler = 0;
        glGenSamplers(1, &sampler);
        samplers_.push_back(sampler);
    }
    const GLuint sampler = samplers_[static_cast<std::size_t>(unit)];
    const GLint wrap = channel.wrap == ChannelWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    // The parameters are set on every call, so a changed filter or wrap takes effect at the next
    // bind.
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilterOf(channel.filter));
    // Magnification has no mipmap filters, so Mipmap falls back to linear here.
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                        channel.filter == ChannelFilter::Nearest ? GL_NEAREST : GL_LINEAR);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrap);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrap);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, wrap);
    // While bound, the sampler overrides the filter and wrap stored in whatever texture sits on
    // the unit; Effect::unbindUnits takes it off again.
    glBindSampler(static_cast<GLuint>(unit), sampler);
}

GLuint ChannelResources::imageCopy(GLuint source, int width, int height, bool flip) {
    const auto key = std::make_pair(source, flip);
    if (const auto found = copies_.find(key); found != copies_.end()) return found->second;
    // The 0 is not remembered, so a source without a texture or size yet is tried again at the
    // next call.
    if (source == 0 || width <= 0 || height <= 0) return 0;
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<unsigned char> pixels(row * static_cast<std::size_t>(height));
    glBindTexture(GL_TEXTURE_2D, source);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // 4 is GL's default alignment, put back for transfers made elsewhere.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    if (flip) {
        std::vector<unsigned char> swap(row);
        // Swaps rows from the outside in. With 5 rows, 0 and 4 change places, then 1 and 3, and
        // the middle row stays.
        for (int y = 0; y < height / 2; ++y) {
            unsigned char* a = pixels.data() + row * static_cast<std::size_t>(y);
            unsigned char* b = pixels.data() + row * static_cast<std::size_t>(height - 1 - y);
            std::memcpy(swap.data(), a, row);
            std::memcpy(a, b, row);
            std::memcpy(b, swap.data(), row);
        }
    }
    GLuint copy = 0;
    glGenTextures(1, &copy);
    glBindTexture(GL_TEXTURE_2D, copy);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Only level 0 was uploaded; the Mipmap filter needs the smaller levels too, or the texture
    // counts as incomplete.
    glGenerateMipmap(GL_TEXTURE_2D);
    copies_[key] = copy;
    return copy;
}

GLuint ChannelResources::cubeStandIn() {
    if (cube_ != 0) return cube_;
    constexpr int Size = 64;
    glGenTextures(1, &cube_);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube_);
    std::vector<unsigned char> face(static_cast<std::size_t>(Size * Size * 4));
    for (int f = 0; f < 6; ++f) {
        for (int y = 0; y < Size; ++y) {
            for (int x = 0; x < Size; ++x) {
                unsigned char* texel =
                    face.data() + (static_cast<std::size_t>(y) * Size + static_cast<std::size_t>(x)) * 4;
                // x * 4 runs from 0 to 252. Odd faces run red the other way, from 255 down to 3,
                // and blue steps by 42 per face up to 210, which keeps all six apart.
                texel[0] = static_cast<unsigned char>((f & 1 ? 255 - x * 4 : x * 4));
                texel[1] = static_cast<unsigned char>(y * 4);
                texel[2] = static_cast<unsigned char>(f * 42);
                texel[3] = 255;
            }
        }
        // The six face targets are consecutive values starting at positive X, so adding f selects
        // the face.
        glTexImage2D(static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f), 0, GL_RGBA, Size, Size, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, face.data());
    }
    glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return cube_;
}

GLuint ChannelResources::volumeStandIn() {
    if (volume_ != 0) return volume_;
    constexpr int Size = 32;
    // Four bytes per texel: 32 * 32 * 32 * 4 = 131072 bytes.
    const std::vector<unsigned char> noise = standInNoise(static_cast<std::size_t>(Size * Size * Size * 4));
    glGenTextures(1, &volume_);
    glBindTexture(GL_TEXTURE_3D, volume_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA, Size, Size, Size, 0, GL_RGBA, GL_UNSIGNED_BYTE, noise.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glGenerateMipmap(GL_TEXTURE_3D);
    glBindTexture(GL_TEXTURE_3D, 0);
    return volume_;
}

}  // namespace velloran
