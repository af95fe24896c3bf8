/*
 * Converts an effect's channel list to JSON and back, keeps the channels' positions in step with
 * edits of the effect's lists, and gives the GLSL sampler type of a source. Writing and reading
 * share the same name tables, so the two directions cannot drift apart. The position functions
 * touch only channels of the source they are given. An erased position stays encoded in a negative
 * index, so that an insert at the same place can restore it.
 */
#include "render/EffectChannels.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace velloran {

namespace {

// Saved projects hold these texts: after a change here, channels saved with the old text would
// read as "none". The first row is also what nameOf returns for a value without a row.
constexpr std::array<std::pair<ChannelSource, const char*>, 8> SourceNames = {{
    {ChannelSource::None, "none"},
    {ChannelSource::Texture, "texture"},
    {ChannelSource::FontTexture, "font_texture"},
    {ChannelSource::Effect, "effect"},
    {ChannelSource::Keyboard, "keyboard"},
    {ChannelSource::Sound, "sound"},
    {ChannelSource::CubeStandIn, "cube_stand_in"},
    {ChannelSource::VolumeStandIn, "volume_stand_in"},
}};
constexpr std::array<std::pair<ChannelFilter, const char*>, 3> FilterNames = {
    {{ChannelFilter::Nearest, "nearest"}, {ChannelFilter::Linear, "linear"}, {ChannelFilter::Mipmap, "mipmap"}}};
constexpr std::array<std::pair<ChannelWrap, const char*>, 2> WrapNames = {
    {{ChannelWrap::Clamp, "clamp"}, {ChannelWrap::Repeat, "repeat"}}};

template <class E, std::size_t N>
const char* nameOf(const std::array<std::pair<E, const char*>, N>& names, E value) {
    for (const auto& [key, name] : names)
        if (key == value) return name;
    return names[0].second;
}

template <class E, std::size_t N>
E valueOf(const std::array<std::pair<E, const char*>, N>& names, const std::string& text, E fallback) {
    for (const auto& [key, name] : names)
        if (text == name) return key;
    return fallback;
}

}  // namespace

JsonValue channelsToJson(const std::vector<EffectChannel>& channels) {
    JsonValue list = JsonValue::array();
    for (const EffectChannel& channel : channels) {
        JsonValue object = JsonValue::object();
        object.member("source") = JsonValue(nameOf(SourceNames, channel.source));
        object.member("index") = JsonValue(channel.index);
        object.member("filter") = JsonValue(nameOf(FilterNames, channel.filter));
        object.member("wrap") = JsonValue(nameOf(WrapNames, channel.wrap));
        object.member("vflip") = JsonValue(channel.vflip);
        list.append(std::move(object));
    }
    return list;
}

// An absent key leaves the field at its EffectChannel default, and the fallbacks for unknown texts
// equal those defaults. A value that is not an array gives an empty list.
std::vector<EffectChannel> channelsFromJson(const JsonValue& value) {
    std::vector<EffectChannel> channels;
    if (value.kind() != JsonValue::Kind::Array) return channels;
    for (const JsonValue& element : value.elements()) {
        EffectChannel channel;
        if (const JsonValue* source = element.find("source"))
            channel.source = valueOf(SourceNames, source->toText(), ChannelSource::None);
        if (const JsonValue* index = element.find("index")) channel.index = index->toInt();
        if (const JsonValue* filter = element.find("filter"))
            channel.filter = valueOf(FilterNames, filter->toText(), ChannelFilter::Linear);
        if (const JsonValue* wrap = element.find("wrap"))
            channel.wrap = valueOf(WrapNames, wrap->toText(), ChannelWrap::Clamp);
        if (const JsonValue* vflip = element.find("vflip")) channel.vflip = vflip->toBool();
        channels.push_back(channel);
    }
    return channels;
}

void channelsAfterErase(std::vector<EffectChannel>& channels, ChannelSource source, int32_t position) {
    for (EffectChannel& channel : channels) {
        if (channel.source != source || channel.index < 0) continue;
        // Erasing position 2 turns index 2 into -3 and index 3 into 2. The extra -1 keeps a
        // detached position 0 (-1) distinct from a live 0.
        if (channel.index == position) channel.index = -1 - position;
        else if (channel.index > position) --channel.index;
    }
}

void channelsAfterInsert(std::vector<EffectChannel>& channels, ChannelSource source, int32_t position) {
    for (EffectChannel& channel : channels) {
        if (channel.source != source) continue;
        // Inserting at 2 turns -3 back into 2, and 2 into 3. Channels detached from other
        // positions are negative, so the second test leaves them alone.
        if (channel.index == -1 - position) channel.index = position;
        else if (channel.index >= position) ++channel.index;
    }
}

void channelsAfterSwap(std::vector<EffectChannel>& channels, ChannelSource source, int32_t a, int32_t b) {
    for (EffectChannel& channel : channels) {
        if (channel.source != source) continue;
        // The `else` matters: without it a channel just moved to `b` would go straight back to
        // `a`.
        if (channel.index == a) channel.index = b;
        else if (channel.index == b) channel.index = a;
    }
}

const char* channelSamplerType(ChannelSource source) {
    switch (source) {
        case ChannelSource::CubeStandIn: return "samplerCube";
        case ChannelSource::VolumeStandIn: return "sampler3D";
        default: return "sampler2D";
    }
}

}  // namespace velloran
