/*
 * Turns encoded music into min/max peaks and keeps them for the soundtrack in use.
 * SoundtrackWaveform::of fingerprints the bytes on every call; a changed fingerprint starts
 * decodeWaveform on a worker, which has the mixer decode the music and passes the PCM to
 * computePeaks. Later calls poll the future without waiting and, once it is ready, move the result
 * into the cache that peakBetween reads from.
 */
#include "audio/SoundtrackWaveform.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <vector>

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include "platform/ShellState.h"

namespace velloran {

namespace {

std::size_t bytesPerSample(const PcmFormat& f) { return static_cast<std::size_t>(f.bits / 8); }

// computePeaks relies on this check: a positive channel count and at least 8 bits keep its frame
// size above zero, and 32 bits is the most readUnsigned can hold.
bool supported(const PcmFormat& f) {
    if (f.channels <= 0) return false;
    if (f.isFloat) return f.bits == 32;
    return f.bits == 8 || f.bits == 16 || f.bits == 32;
}

// Goes from the most significant byte down whatever the stored order, so the host's own byte order
// plays no part. The little-endian bytes 34 12 (hex) are read from index 1 to index 0 and give
// 0x1234.
uint32_t readUnsigned(const uint8_t* p, std::size_t size, bool bigEndian) {
    uint32_t v = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const std::size_t byte = bigEndian ? i : size - 1 - i;
        v = (v << 8) | p[byte];
    }
    return v;
}

// One sample scaled to -1..1.
float sampleAt(const uint8_t* p, const PcmFormat& f) {
    const uint32_t raw = readUnsigned(p, bytesPerSample(f), f.bigEndian);
    if (f.isFloat) {
        float v;
        std::memcpy(&v, &raw, sizeof v);
        // A NaN would slip through clamp, so it counts as silence.
        return std::isnan(v) ? 0.0f : std::clamp(v, -1.0f, 1.0f);
    }
    const double half = std::ldexp(1.0, f.bits - 1);  // 128, 32768 or 2^31
    double v;
    if (f.isSigned) {
        const uint32_t signBit = uint32_t{1} << (f.bits - 1);
        const uint32_t mask = f.bits == 32 ? 0xFFFFFFFFu : (signBit << 1) - 1;
        const uint32_t bits = raw & mask;
        // Two's complement by hand: 16-bit 0x8000 is 32768 with the sign bit set, so 32768 - 65536
        // = -32768, which scales to -1.
        v = (bits & signBit) ? static_cast<double>(bits) - 2.0 * half : static_cast<double>(bits);
    } else {
        // Unsigned samples are centred on half: for 8 bits, 0 gives -1, 128 gives 0 and 255 gives
        // 127/128.
        v = static_cast<double>(raw) - half;
    }
    return static_cast<float>(v / half);
}

}  // namespace

std::vector<WaveformPeak> computePeaks(std::span<const uint8_t> pcm, const PcmFormat& format, int framesPerBucket) {
    std::vector<WaveformPeak> peaks;
    if (!supported(format) || framesPerBucket <= 0) return peaks;
    const std::size_t sampleBytes = bytesPerSample(format);
    const std::size_t frameBytes = sampleBytes * static_cast<std::size_t>(format.channels);
    const std::size_t frames = pcm.size() / frameBytes;
    const std::size_t bucketFrames = static_cast<std::size_t>(framesPerBucket);
    // Rounds up to count a partial last bucket: 1000 frames at 256 per bucket make 4 buckets, the
    // last holding 232 frames.
    peaks.reserve((frames + bucketFrames - 1) / bucketFrames);
    for (std::size_t first = 0; first < frames; first += bucketFrames) {
        const std::size_t last = std::min(frames, first + bucketFrames);
        // Starts inside out, so the first sample replaces both ends; this works because sampleAt
        // stays within -1..1.
        WaveformPeak peak{1.0f, -1.0f};
        for (const uint8_t* p = pcm.data() + first * frameBytes; p < pcm.data() + last * frameBytes; p += sampleBytes) {
            const float v = sampleAt(p, format);
            peak.low = std::min(peak.low, v);
            peak.high = std::max(peak.high, v);
        }
        peaks.push_back(peak);
    }
    return peaks;
}

std::optional<WaveformPeak> Waveform::peakBetween(double fromMs, double toMs) const {
    // Written as a negated comparison so that a NaN bound is turned away too.
    if (!(toMs > fromMs) || toMs <= 0.0 || peaks.empty() || framesPerBucket <= 0 || frequency <= 0) return std::nullopt;
    const double msPerBucket = 1000.0 * framesPerBucket / frequency;
    const double first = std::floor(std::max(0.0, fromMs) / msPerBucket);
    if (first >= static_cast<double>(peaks.size())) return std::nullopt;
    // With 256 frames at 44100 Hz a bucket lasts about 5.8 ms, so 10 to 20 ms gives first 1 and
    // last 4: buckets 1, 2 and 3.
    const double last = std::min(std::ceil(toMs / msPerBucket), static_cast<double>(peaks.size()));
    const std::size_t begin = static_cast<std::size_t>(first);
    // A very short stretch on a bucket edge can round to the same quotient at both ends; it still
    // gets the bucket at begin.
    const std::size_t end = std::max(begin + 1, static_cast<std::size_t>(last));
    WaveformPeak peak = peaks[begin];
    for (std::size_t i = begin + 1; i < end; ++i) {
        peak.low = std::min(peak.low, peaks[i].low);
        peak.high = std::max(peak.high, peaks[i].high);
    }
    return peak;
}

std::optional<Waveform> decodeWaveform(std::span<const uint8_t> music, const AudioSpec& mixerFormat) {
    // SDL takes the length as an int, so a larger size could not be passed on.
    if (music.empty() || music.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    SDL_RWops* stream = SDL_RWFromConstMem(music.data(), static_cast<int>(music.size()));
    if (!stream) return std::nullopt;
    // The 1 makes the loader close the stream, on failure as well.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(stream, 1);
    if (!chunk) return std::nullopt;

    // The loader converts to the mixer's output format, so that is the layout of the chunk.
    const PcmFormat format{SDL_AUDIO_BITSIZE(mixerFormat.format), SDL_AUDIO_ISFLOAT(mixerFormat.format) != 0,
                           SDL_AUDIO_ISSIGNED(mixerFormat.format) != 0, SDL_AUDIO_ISBIGENDIAN(mixerFormat.format) != 0,
                           mixerFormat.channels};
    Waveform waveform;
    waveform.framesPerBucket = WaveformFramesPerBucket;
    waveform.frequency = mixerFormat.frequency;
    // The span points into the chunk's own buffer, so the peaks must be finished before the chunk
    // is freed.
    waveform.peaks = computePeaks({chunk->abuf, chunk->alen}, format, waveform.framesPerBucket);
    Mix_FreeChunk(chunk);
    if (waveform.peaks.empty() || waveform.frequency <= 0) return std::nullopt;
    return waveform;
}

SoundtrackWaveform::~SoundtrackWaveform() = default;  // the futures of std::async wait for their decodes

SoundtrackWaveform::Key SoundtrackWaveform::keyOf(std::span<const uint8_t> music) {
    // FNV-1a over 64 spread windows of 64 bytes: cheap enough for every frame, and different
    // music that lands in a reused buffer of the same size differs in some window.
    uint64_t hash = 14695981039346656037ull;
    const std::size_t windows = 64, window = 64;
    for (std::size_t w = 0; w < windows && !music.empty(); ++w) {
        // For 6400 bytes the windows start at 0, 100, 200 and so on up to 6300. Below 64 bytes the
        // step is 0 and each window covers the whole music.
        const std::size_t at = music.size() / windows * w;
        const std::size_t end = std::min(music.size(), at + window);
        for (std::size_t i = at; i < end; ++i) {
            hash ^= music[i];
            hash *= 1099511628211ull;
        }
    }
    return {music.data(), music.size(), hash};
}

const Waveform* SoundtrackWaveform::of(std::span<const uint8_t> music, const AudioSpec& mixerFormat) {
    using namespace std::chrono_literals;
    const Key key = keyOf(music);
    if (!started_ || !(key == key_)) {
        // Assigning over a future whose decode still runs would block here until it ended.
        if (pending_.valid()) abandoned_.push_back(std::move(pending_));
        waveform_.reset();
        key_ = key;
        started_ = true;
        if (!music.empty()) {
            // The worker gets its own copy: the project may replace its bytes while it decodes.
            std::vector<uint8_t> bytes(music.begin(), music.end());
            // The key is already stored, so a failed launch is not tried again on the next frame.
            try {
                pending_ = std::async(std::launch::async, [bytes = std::move(bytes), mixerFormat] {
                    return decodeWaveform(bytes, mixerFormat);
                });
            } catch (const std::exception&) {
                // No thread to decode on: the timeline goes without a waveform for this soundtrack.
            }
        }
    }
    // Dropping a future from std::async blocks unless its task is done, hence only the ready ones
    // go.
    abandoned_.remove_if([](auto& decode) { return decode.wait_for(0s) == std::future_status::ready; });
    // get() leaves the future invalid, so each result is taken once and later calls go straight to
    // the cache.
    if (pending_.valid() && pending_.wait_for(0s) == std::future_status::ready) {
        try {
            waveform_ = pending_.get();
        } catch (const std::exception&) {
            // A decode that threw, for instance for lack of memory, counts as having no waveform.
            waveform_.reset();
        }
    }
    return waveform_ ? &*waveform_ : nullptr;
}

}  // namespace velloran
