#pragma once
// The soundtrack's waveform for the editor's timeline: the music decoded once to PCM in the
// mixer's format, reduced to min/max peaks per bucket of frames, and cached for the bytes it
// came from so a frame only reads peaks.
//
//   PcmFormat            layout of the decoded samples (the mixer's output format)
//   computePeaks         pure: PCM bytes -> per-bucket min/max over every channel
//   Waveform::peakBetween  pure: the peak over a stretch of music time
//   decodeWaveform       decodes encoded music through the mixer and computes its peaks
//   SoundtrackWaveform   the cache: decodes on a worker thread, once per soundtrack

#include <cstddef>
#include <cstdint>
#include <future>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace velloran {

struct AudioSpec;

// Interleaved PCM sample layout, as the mixer's format word describes it.
struct PcmFormat {
    int bits = 16;  // 8, 16 or 32
    bool isFloat = false;
    bool isSigned = true;
    bool bigEndian = false;
    int channels = 2;
};

// Lowest and highest sample of a stretch, in -1..1.
struct WaveformPeak {
    float low = 0.0f;
    float high = 0.0f;
};

struct Waveform {
    std::vector<WaveformPeak> peaks;  // one per bucket, in time order
    int framesPerBucket = 256;
    int frequency = 44100;  // frames per second

    // The peak over music time [fromMs, toMs): every bucket that overlaps it (at least the one
    // holding fromMs). Empty before the start, past the end, or for a stretch of no time.
    std::optional<WaveformPeak> peakBetween(double fromMs, double toMs) const;
};

// Frames per bucket: about 6 ms at 44.1 kHz, finer than a pixel of any usual timeline.
inline constexpr int WaveformFramesPerBucket = 256;

// Min/max of every `framesPerBucket` frames of `pcm` over all channels; the last bucket may be
// partial. A trailing part frame is ignored. An unsupported layout or empty input gives none.
std::vector<WaveformPeak> computePeaks(std::span<const uint8_t> pcm, const PcmFormat& format,
                                       int framesPerBucket = WaveformFramesPerBucket);

// Decodes `music` (any format the mixer's sample loader reads) into the mixer's output format
// and computes its waveform. Needs the mixer open. Empty or undecodable bytes give none,
// silently: the soundtrack's own start already reported the failure.
std::optional<Waveform> decodeWaveform(std::span<const uint8_t> music, const AudioSpec& mixerFormat);

// The waveform of the current soundtrack, computed once per soundtrack on a worker thread.
// Main thread only; the worker hands its result over through a future.
class SoundtrackWaveform {
public:
    SoundtrackWaveform() = default;
    ~SoundtrackWaveform();  // waits for any decode still running
    SoundtrackWaveform(const SoundtrackWaveform&) = delete;
    SoundtrackWaveform& operator=(const SoundtrackWaveform&) = delete;

    // The waveform of `music`, or null while it is being computed or when there is none. New
    // bytes (another project, imported music) start one decode; the same bytes never decode twice.
    const Waveform* of(std::span<const uint8_t> music, const AudioSpec& mixerFormat);

private:
    struct Key {
        const uint8_t* data = nullptr;
        std::size_t size = 0;
        uint64_t sampleHash = 0;  // a freed buffer's address may come back holding other music
        friend bool operator==(const Key&, const Key&) = default;
    };
    static Key keyOf(std::span<const uint8_t> music);

    Key key_;
    bool started_ = false;
    std::future<std::optional<Waveform>> pending_;
    std::optional<Waveform> waveform_;
    // Decodes of soundtracks replaced while they ran: their results are dropped, but their
    // futures are kept until they finish so nothing waits on the main thread.
    std::list<std::future<std::optional<Waveform>>> abandoned_;
};

}  // namespace velloran
