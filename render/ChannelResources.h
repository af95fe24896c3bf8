#pragma once
// The GL objects behind an effect's channels (EffectChannels.h) that the project does not hold:
// one sampler object per channel carrying its filter and wrap, upright or mipmapped copies of
// image textures, and the generated cube map and 3-D noise that stand in for media the project
// does not have. Owned by the effect, made on first use.

#include <GL/glew.h>

#include <map>
#include <utility>
#include <vector>

#include "render/EffectChannels.h"

namespace velloran {

class ChannelResources {
public:
    ChannelResources() = default;
    ~ChannelResources();
    ChannelResources(const ChannelResources&) = delete;
    ChannelResources& operator=(const ChannelResources&) = delete;

    // Binds to `unit` a sampler with the channel's filter and wrap.
    void bindSampler(int unit, const EffectChannel& channel);
    // A copy of the RGBA8 texture `source` (width x height) with mipmaps, its rows reversed when
    // `flip`. Made once per source and flip.
    GLuint imageCopy(GLuint source, int width, int height, bool flip);
    // A 64 x 64 cube map whose faces run through distinct colour gradients.
    GLuint cubeStandIn();
    // A 32 x 32 x 32 RGBA noise volume.
    GLuint volumeStandIn();

private:
    std::vector<GLuint> samplers_;
    std::map<std::pair<GLuint, bool>, GLuint> copies_;
    GLuint cube_ = 0;
    GLuint volume_ = 0;
};

// The noise bytes of the stand-ins: `count` bytes of a fixed pseudo-random sequence, so every
// import and every run shows the same picture.
std::vector<unsigned char> standInNoise(std::size_t count);

}  // namespace velloran
