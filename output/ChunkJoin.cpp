/*
 * Joins finished chunk folders in two passes: the first checks the notes, frame files and sound,
 * and the second writes, so chunks that do not fit together are refused before the output folder
 * is touched. Data runs from the parsed arguments through the notes to a list of indexes sorted by
 * first frame, which both passes follow. Problems travel as exceptions, and the outermost function
 * turns two of their types into a line on standard error and an exit code. The output's note is
 * written after the frames and sound, and the optional encode works from that folder last.
 */
#include "output/ChunkJoin.h"

#include <cstdio>
#include <cstring>
#include <span>
#include <stdexcept>

#include "audio/OfflineMix.h"
#include "output/FrameFiles.h"
#include "output/OfflineContext.h"
#include "output/OfflineRender.h"
#include "output/RenderFailure.h"
#include "output/RenderPlan.h"
#include "output/VideoFile.h"
#include "persistence/LoadError.h"
#include "persistence/WholeFile.h"

namespace velloran {

namespace {

namespace fs = std::filesystem;

uint32_t littleEndian32(const uint8_t* at) {
    // Each byte is widened before its shift, since a byte promoted to int and shifted by 24 could
    // reach the sign bit. The bytes 44 AC 00 00 in hex give 0xAC44, which is 44100.
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

// The samples of a render's audio.wav (16-bit stereo at the mix rate, as the render writes it).
StereoPcm readRenderSound(const fs::path& file) {
    const std::optional<std::vector<uint8_t>> bytes = readFileIfPresent(file.string());
    if (!bytes) throw std::runtime_error(file.string() + " is missing");
    const std::vector<uint8_t>& b = *bytes;
    if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        throw std::runtime_error(file.string() + " is not a WAV file");
    // The chunks after "WAVE": "fmt " must say 16-bit stereo at the mix rate; "data" holds the samples.
    bool formatSeen = false;
    // A chunk is a four-byte name, a four-byte size and a body. With a 16-byte "fmt " chunk at 12,
    // its body starts at 20, the next chunk at 36 and that one's body at 44.
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = littleEndian32(b.data() + at + 4);
        const std::size_t body = at + 8;
        // The loop condition keeps body within the file, so this subtraction cannot wrap. A "data"
        // chunk that claims more bytes than remain ends the walk and is refused, not read short.
        if (size > b.size() - body) break;
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16) {
            const unsigned format = b[body] | b[body + 1] << 8, channels = b[body + 2] | b[body + 3] << 8;
            const unsigned bits = b[body + 14] | b[body + 15] << 8;
            formatSeen = format == 1 && channels == MixChannels && bits == 16 &&
                         littleEndian32(b.data() + body + 4) == static_cast<uint32_t>(OfflineMixRate);
        } else if (std::memcmp(b.data() + at, "data", 4) == 0 && formatSeen) {
            // Dividing first drops an incomplete stereo pair at the end: 10 bytes give 10 / 4 * 2
            // = 4 values, of which 8 bytes are copied.
            StereoPcm pcm(size / (sizeof(int16_t) * MixChannels) * MixChannels);
            std::memcpy(pcm.data(), b.data() + body, pcm.size() * sizeof(int16_t));
            return pcm;
        }
        // An odd-sized body is followed by one padding byte, so a 5-byte body moves the walk on by
        // 6.
        at = body + size + (size & 1u);
    }
    throw std::runtime_error(file.string() + " is not 16-bit stereo sound at 44100 Hz");
}

// A hard link where the file system allows one (no bytes copied), else a copy.
void placeFrame(const fs::path& from, const fs::path& to) {
    std::error_code error;
    // A hard link cannot be created over an existing name, so a frame from an earlier join has to
    // go first. The removal's own error is ignored because the link call sets it anew.
    fs::remove(to, error);
    fs::create_hard_link(from, to, error);
    if (!error) return;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    // The system's message has to stay in this text: runChunkJoin hands it to isDiskFull to choose
    // the exit code.
    if (error) throw FileWriteFailure("cannot write " + to.string() + ": " + error.message());
}

int join(const JoinOptions& options, const RenderInterrupt& interrupt) {
    const bool video = !options.videoFile.empty();
    // Checked ahead of the chunks because the encode runs last, after all the frames have been
    // placed. A bare file name has no parent path and skips the folder check.
    if (video) {
        const fs::path parent = fs::path(options.videoFile).parent_path();
        std::error_code error;
        if (!parent.empty() && !fs::is_directory(parent, error))
            throw RenderFailure("cannot write the video " + options.videoFile + ": the folder " + parent.string() +
                                " does not exist");
        checkFfmpeg();
    }
    std::vector<ChunkManifest> chunks;
    // Notes are read in argument order, so one index means the same chunk in chunks, in
    // options.chunks and in order.
    for (const std::string& folder : options.chunks) {
        try {
            chunks.push_back(readChunkManifest(folder));
        } catch (const std::exception& error) {
            throw RenderFailure(error.what());
        }
    }
    std::vector<std::size_t> order;
    const std::string mismatch = checkChunksJoin(chunks, options.chunks, order);
    if (!mismatch.empty()) throw RenderFailure("cannot join: " + mismatch);

    // Every chunk has every frame and all its sound before anything is written.
    const ChunkManifest& first = chunks.front();
    // These values come from the first folder named, which need not hold frame 0; checkChunksJoin
    // has found them equal in every chunk.
    FramePlan whole{first.fromBeat, 120.0, first.fps, first.totalFrames, 0};
    StereoPcm sound;
    for (const std::size_t i : order) {
        const ChunkManifest& chunk = chunks[i];
        const fs::path folder(options.chunks[i]);
        for (int64_t frame = chunk.firstFrame; frame < chunk.endFrame(); ++frame) {
            const fs::path file = folder / "frames" / frameFileName(frame, chunk.nameDigits);
            std::error_code error;
            if (!fs::is_regular_file(file, error))
                throw RenderFailure("cannot join: " + options.chunks[i] + " lacks its frame " +
                                    file.filename().string());
        }
        StereoPcm part;
        try {
            part = readRenderSound(folder / "audio.wav");
        } catch (const std::exception& error) {
            throw RenderFailure("cannot join: " + std::string(error.what()));
        }
        // The length is a difference of two totals counted from the render's start, so rounding
        // cannot add up over the chunks. For frames 0 to 99 and 100 to 199, the total for 100
        // cancels out and the sum is the total for 200 less that for 0.
        const int64_t expected = FramePlan::mixFramesFor(chunk.endFrame(), chunk.fps, OfflineMixRate) -
                                 FramePlan::mixFramesFor(chunk.firstFrame, chunk.fps, OfflineMixRate);
        if (static_cast<int64_t>(part.size() / MixChannels) != expected)
            throw RenderFailure("cannot join: the sound of " + options.chunks[i] + " has " +
                                std::to_string(part.size() / MixChannels) + " samples, not the " +
                                std::to_string(expected) + " of its frames");
        sound.insert(sound.end(), part.begin(), part.end());
    }

    const fs::path out(options.outputFolder);
    const fs::path frames = out / "frames";
    std::error_code error;
    fs::create_directories(frames, error);
    if (error || !fs::is_directory(frames))
        throw RenderFailure("cannot create the output folder " + frames.string() +
                            (error ? ": " + error.message() : ""));
    // An old note would declare the folder finished while its frames are being replaced, so it
    // goes before the first of them.
    fs::remove(out / ChunkManifestName, error);
    // One width for all names, taken from the last frame's number. Chunks may use other widths, so
    // each source name is built with its own chunk's nameDigits.
    const int digits = frameNameDigits(first.totalFrames - 1);
    for (const std::size_t i : order) {
        const ChunkManifest& chunk = chunks[i];
        for (int64_t frame = chunk.firstFrame; frame < chunk.endFrame(); ++frame)
            placeFrame(fs::path(options.chunks[i]) / "frames" / frameFileName(frame, chunk.nameDigits),
                       frames / frameFileName(frame, digits));
    }
    writeFileAtomically(out / "audio.wav", wavFileBytes(sound, OfflineMixRate));
    // The shared fields are copied and the range is widened to the whole render, so
    // checkChunksJoin would accept this folder as a single complete chunk.
    ChunkManifest joined = first;
    joined.firstFrame = 0;
    joined.frameCount = first.totalFrames;
    joined.nameDigits = digits;
    const std::string note = manifestText(joined);
    writeFileAtomically(out / ChunkManifestName,
                        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(note.data()), note.size()));
    std::fprintf(stderr, "velloran-tool: joined %zu chunks, frames 0 to %lld, into %s\n", chunks.size(),
                 static_cast<long long>(first.totalFrames - 1), out.string().c_str());
    if (!video) return 0;

    // Cleared before the handlers exist, so that only a request made during the encode can stop
    // it.
    interrupt.requested.store(false);
    bool encoded = false;
    {
        const InterruptHandlers handlers(interrupt);
        encoded = encodeVideo(out, whole, whole.frameCount, digits, options.videoFile, interrupt.requested);
    }
    if (!encoded) {
        std::fprintf(
            stderr,
            "velloran-tool: interrupted while encoding %s, which is not written; the joined frames and sound are in %s\n",
            options.videoFile.c_str(), out.string().c_str());
        return RenderExitInterrupted;
    }
    return 0;
}

}  // namespace

ChunkManifest readChunkManifest(const fs::path& folder) {
    const fs::path file = folder / ChunkManifestName;
    std::optional<std::vector<uint8_t>> bytes;
    try {
        bytes = readFileIfPresent(file.string());
    } catch (const LoadError& error) {
        throw std::runtime_error(file.string() + ": " + error.what());
    }
    if (!bytes) throw std::runtime_error(folder.string() + " is not a finished render (no " + ChunkManifestName + ")");
    try {
        return parseManifest(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    } catch (const std::exception& error) {
        // The parser's messages name a key but no file, so the path is put in front here.
        throw std::runtime_error(file.string() + ": " + error.what());
    }
}

JoinOptions parseJoinOptions(const std::vector<std::string>& args) {
    JoinOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--out" || arg == "--video") {
            // The value is taken whatever it looks like, even with a leading dash, and a repeated
            // option keeps its last value. Empty values are refused, so an empty videoFile can
            // only mean that no video was asked for.
            if (i + 1 >= args.size() || args[i + 1].empty()) throw RenderUsageError(arg + " needs a value");
            (arg == "--out" ? options.outputFolder : options.videoFile) = args[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw RenderUsageError("unknown option " + arg + " (see velloran-tool --help)");
        } else {
            options.chunks.push_back(arg);
        }
    }
    if (options.chunks.empty() || options.outputFolder.empty())
        throw RenderUsageError("join needs the chunk folders and --out FOLDER");
    return options;
}

int runChunkJoin(const JoinOptions& options, const RenderInterrupt& interrupt) {
    // Other exception types pass through to the caller, which is why join wraps the errors of
    // readChunkManifest and readRenderSound in RenderFailure.
    try {
        return join(options, interrupt);
    } catch (const RenderFailure& failure) {
        std::fprintf(stderr, "velloran-tool: %s\n", failure.what());
        return failure.retryable() ? RenderExitRetry : 1;
    } catch (const FileWriteFailure& failure) {
        std::fprintf(stderr, "velloran-tool: %s\n", failure.what());
        return isDiskFull(failure.what()) ? RenderExitRetry : 1;
    }
}

}  // namespace velloran
