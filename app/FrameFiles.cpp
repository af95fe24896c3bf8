/*
 * Writes rendered frames as PNG files on worker threads while the caller goes on producing pixels.
 * The caller takes a buffer, fills it and submits it; a worker encodes it, writes the file and
 * puts the buffer back for reuse. One mutex guards the queue, the spare buffers, the end flag and
 * the first error. After the last submit, finish drains the queue and joins the workers, and error
 * then gives the final result.
 */
#include "app/FrameFiles.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "app/FramePng.h"
#include "app/RenderPlan.h"

namespace velloran {

namespace fs = std::filesystem;

// Writes to a sibling such as a.png.part and renames it at the end, so the final name never shows
// a half-written file. Both lie in one folder, which keeps the rename within one file system.
void writeFileAtomically(const fs::path& path, std::span<const uint8_t> bytes) {
    const fs::path partial = path.string() + ".part";
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closed here and checked: the last bytes go out only now, and a full disk may show only then.
    out.close();
    std::error_code error;
    if (!out) {
        // Read before the removal below, which may change errno.
        const std::string reason = std::strerror(errno);
        fs::remove(partial, error);
        throw FileWriteFailure("cannot write " + partial.string() + ": " + reason);
    }
    fs::rename(partial, path, error);
    if (error) {
        // Copied out first, because the removal reuses and overwrites the same error object.
        const std::string reason = error.message();
        fs::remove(partial, error);
        throw FileWriteFailure("cannot write " + path.string() + ": " + reason);
    }
}

// Needs at least one thread: with 0 the queue limit is 0 and submit would wait forever. With 4
// threads, 8 frames may queue while up to 4 more are being written.
FrameEncoder::FrameEncoder(fs::path folder, int width, int height, unsigned threads)
    : folder_(std::move(folder)), width_(width), height_(height), maxQueued_(threads * 2) {
    for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

// Returns an empty vector when nothing is spare, and a recycled one still holds its old size and
// bytes, so the caller has to size and fill it.
std::vector<uint8_t> FrameEncoder::takeBuffer() {
    std::lock_guard lock(mutex_);
    if (spare_.empty()) return {};
    std::vector<uint8_t> buffer = std::move(spare_.back());
    spare_.pop_back();
    return buffer;
}

// Blocks while the queue is full, which bounds the memory used when rendering outruns the disk.
void FrameEncoder::submit(int64_t frame, std::vector<uint8_t> rows) {
    std::unique_lock lock(mutex_);
    space_.wait(lock, [this] { return queue_.size() < maxQueued_; });
    queue_.push_back({frame, std::move(rows)});
    work_.notify_one();
}

void FrameEncoder::finish() {
    {
        std::lock_guard lock(mutex_);
        if (finished_) return;
        finished_ = true;
    }
    work_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

std::string FrameEncoder::error() {
    std::lock_guard lock(mutex_);
    return error_;
}

void FrameEncoder::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            work_.wait(lock, [this] { return finished_ || !queue_.empty(); });
            // An empty queue here means that finish was called; frames still queued at that time
            // are written before the worker leaves.
            if (queue_.empty()) return;
            job = std::move(queue_.front());
            queue_.pop_front();
            space_.notify_one();
        }
        // Encoding and writing run without the lock, so the workers can overlap.
        std::string failure = write(job);
        std::lock_guard lock(mutex_);
        // Keeps the first failure; the worker carries on with later frames.
        if (!failure.empty() && error_.empty()) error_ = std::move(failure);
        if (spare_.size() < maxQueued_) spare_.push_back(std::move(job.rows));
    }
}

// Returns an empty text on success. Errors come back as text because an exception leaving a thread
// would end the program.
std::string FrameEncoder::write(const Job& job) const {
    const fs::path path = folder_ / frameFileName(job.frame);
    try {
        // Each worker keeps the buffer its files are made in.
        thread_local std::vector<uint8_t> png;
        writeFileAtomically(path, encodeFramePngInto(png, job.rows, width_, height_, FramePngLevel, 4));
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

}  // namespace velloran
