#pragma once
// The sound of an offline render, computed instead of played: the soundtrack with every sample
// event mixed in by the live mixer's rules, the sound picture the analyser would show at any
// moment of it, and the WAV file it is written as. Pure: decoded PCM in, PCM and bytes out.
//
// Positions are mix frames on the timeline: frame n is timeline time n / rate, so beat
// n / rate * bpm / 60. The soundtrack sits where the live clock puts it: timeline frame n hears
// soundtrack frame n + `soundtrackOffset` (the beat offset of the project, in frames).
//
// The live mixer's rules, as sample events meet them:
//   - a sample starts when its event becomes active, unless that sample is still sounding; a
//     sample that ends while one of its events is still active starts again at once;
//   - while any sample sounds, the soundtrack is at 100/128 of its volume;
//   - samples are added at full volume over the soundtrack, clipped to 16 bits at each addition.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "audio/SpectrumAnalyser.h"

namespace velloran {

// Interleaved signed 16-bit stereo: two values per frame.
using StereoPcm = std::vector<int16_t>;
inline constexpr int MixChannels = 2;

// Where a sample's event is active: mix frames [from, to).
struct FrameSpan {
    int64_t from = 0;
    int64_t to = 0;
};

// The start frames of a sample of `length` frames over its events' spans: it starts at the
// first active frame, again when it ends if a span is still active then, and so on. A sample
// of no length never sounds.
std::vector<int64_t> sampleOnsets(std::vector<FrameSpan> spans, int64_t length);

class OfflineMix {
public:
    OfflineMix(StereoPcm soundtrack, int64_t soundtrackOffset);

    // A sample and the spans of every event that plays it.
    void addSample(StereoPcm pcm, const std::vector<FrameSpan>& spans);

    // `frames` frames of the mix starting at timeline frame `from` (before the soundtrack's
    // start and after its end it is silent).
    StereoPcm mix(int64_t from, int64_t frames) const;

private:
    struct Voice {
        const StereoPcm* pcm;
        int64_t onset;
        int64_t end;
    };

    StereoPcm soundtrack_;
    int64_t soundtrackOffset_ = 0;
    std::vector<StereoPcm> samples_;
    std::vector<std::pair<std::size_t, int64_t>> onsets_;  // (sample, onset frame)
};

// The sound picture the analyser shows at timeline frame `at` of `mix`, whose first frame is
// timeline frame `mixStart`: the analysis of the block of SpectrumAnalyser::FftSize frames that
// ends at `at`, at full output volume. Frames before `mixStart` count as silence.
SoundPicture soundPictureAt(std::span<const int16_t> mix, int64_t mixStart, int64_t at);

// A 16-bit stereo PCM WAV file holding `pcm`.
std::vector<uint8_t> wavFileBytes(std::span<const int16_t> pcm, int rate);

}  // namespace velloran
