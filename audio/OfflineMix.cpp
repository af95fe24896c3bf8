/*
 * Renders the soundtrack and sample events into PCM without a mixer. addSample() turns event spans
 * into onset frames through sampleOnsets(); mix() then computes a requested window, first laying
 * down the soundtrack, ducked where a sample sounds, and then adding the voices. soundPictureAt()
 * and wavFileBytes() take such PCM as input. Samples have to be added before mixing, because mix()
 * sees only the onsets stored so far.
 */
#include "audio/OfflineMix.h"

#include <algorithm>
#include <limits>

#include "audio/SamplePlayback.h"

namespace velloran {

namespace {

int64_t framesOf(const StereoPcm& pcm) { return static_cast<int64_t>(pcm.size() / MixChannels); }

int16_t clip(int32_t value) {
    return static_cast<int16_t>(
        std::clamp<int32_t>(value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

void putLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<int64_t> sampleOnsets(std::vector<FrameSpan> spans, int64_t length) {
    std::vector<int64_t> onsets;
    // A zero length would never advance the inner loop below.
    if (length <= 0) return onsets;
    std::sort(spans.begin(), spans.end(), [](const FrameSpan& a, const FrameSpan& b) { return a.from < b.from; });
    int64_t soundingUntil = std::numeric_limits<int64_t>::min();
    for (const FrameSpan& span : spans) {
        // Example with length 100: span [0, 250) starts the sample at 0, 100 and 200, the last
        // sounding until 300; a following [260, 350) therefore waits and starts at 300, while
        // [260, 300) would add nothing.
        for (int64_t start = std::max(span.from, soundingUntil); start < span.to; start += length) {
            onsets.push_back(start);
            soundingUntil = start + length;
        }
    }
    return onsets;
}

OfflineMix::OfflineMix(StereoPcm soundtrack, int64_t soundtrackOffset)
    : soundtrack_(std::move(soundtrack)), soundtrackOffset_(soundtrackOffset) {}

void OfflineMix::addSample(StereoPcm pcm, const std::vector<FrameSpan>& spans) {
    const std::size_t index = samples_.size();
    for (int64_t onset : sampleOnsets(spans, framesOf(pcm))) onsets_.emplace_back(index, onset);
    samples_.push_back(std::move(pcm));
    // Voices are added in the order they start, as the mixer's channels fill up.
    std::stable_sort(onsets_.begin(), onsets_.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
}

StereoPcm OfflineMix::mix(int64_t from, int64_t frames) const {
    frames = std::max<int64_t>(frames, 0);
    const int64_t to = from + frames;
    std::vector<Voice> voices;
    for (const auto& [sample, onset] : onsets_) {
        const StereoPcm& pcm = samples_[sample];
        const int64_t end = onset + framesOf(pcm);
        // Half-open overlap test: a sample that ends exactly at `from` or starts at `to` has no
        // frame in the window.
        if (onset < to && end > from) voices.push_back({&pcm, onset, end});
    }

    // One flag per frame, so overlapping samples duck the soundtrack once, not once each.
    std::vector<uint8_t> ducked(static_cast<std::size_t>(frames), 0);
    for (const Voice& voice : voices)
        for (int64_t n = std::max(voice.onset, from); n < std::min(voice.end, to); ++n)
            ducked[static_cast<std::size_t>(n - from)] = 1;

    StereoPcm out(static_cast<std::size_t>(frames) * MixChannels, 0);
    const int64_t trackFrames = framesOf(soundtrack_);
    for (int64_t n = from; n < to; ++n) {
        // With an offset of -4410 the soundtrack's first frame falls on timeline frame 4410, and
        // earlier frames stay zero.
        const int64_t position = n + soundtrackOffset_;
        if (position < 0 || position >= trackFrames) continue;
        const std::size_t i = static_cast<std::size_t>(n - from);
        const int volume = ducked[i] ? DuckedMusicVolume : FullVolume;
        for (int c = 0; c < MixChannels; ++c)
            out[i * MixChannels + c] = static_cast<int16_t>(
                soundtrack_[static_cast<std::size_t>(position) * MixChannels + c] * volume / FullVolume);
    }
    for (const Voice& voice : voices) {
        for (int64_t n = std::max(voice.onset, from); n < std::min(voice.end, to); ++n) {
            const std::size_t i = static_cast<std::size_t>(n - from);
            const std::size_t at = static_cast<std::size_t>(n - voice.onset);
            for (int c = 0; c < MixChannels; ++c) {
                int16_t& value = out[i * MixChannels + c];
                // Clipping after each voice makes the order matter: 30000 + 10000 - 20000 ends at
                // 12767, but 30000 - 20000 + 10000 at 20000.
                value = clip(value + (*voice.pcm)[at * MixChannels + c]);
            }
        }
    }
    return out;
}

SoundPicture soundPictureAt(std::span<const int16_t> mix, int64_t mixStart, int64_t at) {
    constexpr int64_t BlockFrames = SpectrumAnalyser::FftSize;
    std::vector<int16_t> block(static_cast<std::size_t>(BlockFrames) * MixChannels, 0);
    const int64_t mixFrames = static_cast<int64_t>(mix.size() / MixChannels);
    for (int64_t f = 0; f < BlockFrames; ++f) {
        // The last block frame, f = BlockFrames - 1, reads timeline frame `at` - 1, so `at` itself
        // is excluded; with `at` equal to `mixStart` the whole block is silence.
        const int64_t n = at - BlockFrames + f - mixStart;
        if (n < 0 || n >= mixFrames) continue;
        for (int c = 0; c < MixChannels; ++c)
            block[static_cast<std::size_t>(f) * MixChannels + c] = mix[static_cast<std::size_t>(n) * MixChannels + c];
    }
    // A new analyser for each call, so nothing held in one from an earlier moment carries over
    // into this picture.
    SpectrumAnalyser analyser;
    analyser.analyseBlock(reinterpret_cast<uint8_t*>(block.data()), block.size() * sizeof(int16_t), FullVolume);
    return analyser.picture();
}

std::vector<uint8_t> wavFileBytes(std::span<const int16_t> pcm, int rate) {
    const uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * sizeof(int16_t));
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    auto putText = [&out](const char* text) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(text[i]));
    };
    putText("RIFF");
    // 36 is what follows this field before the samples: 4 bytes of WAVE, 24 of format chunk and 8
    // of data header. One second at 44100 Hz holds 176400 data bytes, so 176436 is written here.
    putLittleEndian(out, 36 + dataBytes, 4);
    putText("WAVE");
    putText("fmt ");
    putLittleEndian(out, 16, 4);
    putLittleEndian(out, 1, 2);  // PCM
    putLittleEndian(out, MixChannels, 2);
    putLittleEndian(out, static_cast<uint32_t>(rate), 4);
    putLittleEndian(out, static_cast<uint32_t>(rate) * MixChannels * 2, 4);
    putLittleEndian(out, MixChannels * 2, 2);
    putLittleEndian(out, 16, 2);
    putText("data");
    putLittleEndian(out, dataBytes, 4);
    for (int16_t value : pcm) putLittleEndian(out, static_cast<uint16_t>(value), 2);
    return out;
}

}  // namespace velloran
