#pragma once
// The note a render leaves beside its frames ("chunk.json") once its frames and sound are all
// written: which project (a digest of its binary record), at which size and frame rate, which
// frames of the render from beat 0, by which tool and GL. `velloran-tool join` reads it to tell
// whether chunks belong together and cover the render, and a rerun of the same chunk reads it to
// see that nothing is left to do. Pure: no GL, no files.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velloran {

inline constexpr const char* ChunkManifestName = "chunk.json";

struct ChunkManifest {
    std::string toolVersion;
    std::string projectDigest;  // 16 hex digits
    int width = 0;
    int height = 0;
    int fps = 0;
    double fromBeat = 0.0;  // frames are numbered from this beat (0 for chunks)
    int64_t firstFrame = 0;
    int64_t frameCount = 0;
    int64_t totalFrames = 0;  // frames of the whole render the chunk is part of
    int nameDigits = 5;       // digits of its frame files' names
    std::string glRenderer;
    std::string startDate;  // SOURCE_DATE_EPOCH as given, empty when unset

    int64_t endFrame() const { return firstFrame + frameCount; }
    friend bool operator==(const ChunkManifest&, const ChunkManifest&) = default;
};

std::string manifestText(const ChunkManifest& manifest);
// Throws std::runtime_error naming what is missing or malformed.
ChunkManifest parseManifest(std::string_view text);

// 16 hex digits of the 64-bit FNV-1a hash of `bytes`: tells projects apart, nothing more.
std::string projectDigest(std::span<const uint8_t> bytes);

// Whether `chunks` (named by `names`, in the same order) make one render: the same project,
// size, frame rate, start beat, start date, tool version and GL renderer, and together every frame of the
// render once. Returns one line saying what is wrong, empty when they do; `order` gets the
// chunks' indices by first frame.
std::string checkChunksJoin(const std::vector<ChunkManifest>& chunks, const std::vector<std::string>& names,
                            std::vector<std::size_t>& order);

}  // namespace velloran
