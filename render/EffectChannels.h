#pragma once
// What an effect in the ShaderToy way of binding reads on each channel: channel n is texture
// unit n (iChannel0 .. iChannel3, and "tex", "tex1", ... for the same units), taken from one of
// the effect's lists or from a generated input, with its own sampler settings. An effect with
// channels binds them instead of its usual order of units (InputUnits.h).
//
// JSON, one object per channel in unit order:
//   {"source": "effect", "index": 0, "filter": "linear", "wrap": "clamp", "vflip": false}
// "source" is "none", "texture", "font_texture", "effect" (an element of the effect's input
// effects: the effect itself reads its previous frame), "keyboard", "sound" (512 x 2 spectrum
// and waveform), "cube_stand_in" or "volume_stand_in" (generated cube map and 3-D noise).
// "index" is the position in the list of that source; a negative one (a channel whose entry was
// removed, see project/ProjectEdits.h) reads nothing. Unknown texts read as the defaults.

#include <cstdint>
#include <string_view>
#include <vector>

#include "persistence/JsonValue.h"

namespace velloran {

enum class ChannelSource { None, Texture, FontTexture, Effect, Keyboard, Sound, CubeStandIn, VolumeStandIn };
enum class ChannelFilter { Nearest, Linear, Mipmap };
enum class ChannelWrap { Clamp, Repeat };

struct EffectChannel {
    ChannelSource source = ChannelSource::None;
    int32_t index = 0;  // position in the effect's list of `source`; negative reads nothing
    ChannelFilter filter = ChannelFilter::Linear;
    ChannelWrap wrap = ChannelWrap::Clamp;
    bool vflip = false;  // textures only: t = 0 is the image's bottom row

    bool operator==(const EffectChannel&) const = default;
};

JsonValue channelsToJson(const std::vector<EffectChannel>& channels);
std::vector<EffectChannel> channelsFromJson(const JsonValue& value);

// Channels name positions in the effect's lists, so they follow every change of those lists.
// After the entry at `position` of `source`'s list was erased: its channels are detached (index
// -1 - position, reading nothing) and later ones move up.
void channelsAfterErase(std::vector<EffectChannel>& channels, ChannelSource source, int32_t position);
// After an entry was inserted at `position`: a channel detached from that position comes back,
// later ones move down.
void channelsAfterInsert(std::vector<EffectChannel>& channels, ChannelSource source, int32_t position);
// After the entries at `a` and `b` were exchanged: their channels go with them.
void channelsAfterSwap(std::vector<EffectChannel>& channels, ChannelSource source, int32_t a, int32_t b);

// The GLSL sampler type a channel is read with: "sampler2D", "samplerCube" or "sampler3D".
const char* channelSamplerType(ChannelSource source);

}  // namespace velloran
