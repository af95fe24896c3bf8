/*
 * Encodes read-back frames to PNG files on a pool of worker threads and writes each file through a
 * temporary name. One mutex guards the queue, the spare buffers, the finished flag and the first
 * error. submit fills the queue, the workers empty it, and a written frame's pixel buffer goes
 * back to where takeBuffer finds it. A failed write does not stop the workers, so the caller has
 * to ask error(), whose answer is final only after finish().
 */
#include "output/FrameFiles.h"

#include <cerrno>
#include <cstring>

#include "output/FramePng.h"
#include "output/RenderPlan.h"
#include "persistence/WholeFile.h"

namespace velloran {

namespace fs = std::filesystem;

bool isDiskFull(const std::string& message) {
#ifdef EDQUOT
    const int codes[] = {ENOSPC, EDQUOT};
#else
    const int codes[] = {ENOSPC};
#endif
    for (const int code : codes) {
        const std::string reason = std::strerror(code);
        // The size test comes first, because the subtraction would wrap for a message shorter than
        // the reason.
        if (message.size() >= reason.size() &&
            message.compare(message.size() - reason.size(), reason.size(), reason) == 0)
            return true;
    }
    return false;
}

void writeFileAtomically(const fs::path& path, std::span<const uint8_t> bytes) {
    if (const auto failure = writeFileReplacing(path.string(), bytes.data(), bytes.size(), ".part"))
        throw FileWriteFailure("cannot write " + *failure);
}

// With 4 threads up to 8 frames wait in the queue, besides those being encoded. `threads` must be
// at least 1: at 0 the limit is 0 too, and submit would wait forever.
FrameEncoder::FrameEncoder(fs::path folder, int width, int height, unsigned threads, int digits)
    : folder_(std::move(folder)), width_(width), height_(height), digits_(digits), maxQueued_(threads * 2) {
    for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

std::vector<uint8_t> FrameEncoder::takeBuffer() {
    std::lock_guard lock(mutex_);
    if (spare_.empty()) return {};
    std::vector<uint8_t> buffer = std::move(spare_.back());
    spare_.pop_back();
    return buffer;
}

void FrameEncoder::submit(int64_t frame, std::vector<uint8_t> rows) {
    std::unique_lock lock(mutex_);
    space_.wait(lock, [this] { return queue_.size() < maxQueued_; });
    queue_.push_back({frame, std::move(rows)});
    work_.notify_one();
}

void FrameEncoder::finish() {
    {
        std::lock_guard lock(mutex_);
        // The destructor calls finish again after an explicit call, and a thread cannot be joined
        // twice.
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
            // An empty queue here means finished_ is set, so frames still queued at finish() are
            // written before the workers leave.
            if (queue_.empty()) return;
            job = std::move(queue_.front());
            queue_.pop_front();
            space_.notify_one();
        }
        // Encoding and writing run without the lock, so the workers do not wait for each other.
        std::string failure = write(job);
        std::lock_guard lock(mutex_);
        if (!failure.empty() && error_.empty()) error_ = std::move(failure);
        if (spare_.size() < maxQueued_) spare_.push_back(std::move(job.rows));
    }
}

std::string FrameEncoder::write(const Job& job) const {
    const fs::path path = folder_ / frameFileName(job.frame, digits_);
    try {
        // Each worker keeps the buffer its files are made in.
        thread_local std::vector<uint8_t> png;
        writeFileAtomically(path, encodeFramePngInto(png, job.rows, width_, height_, FramePngLevel, 4));
    } catch (const std::exception& error) {
        // An exception that left a worker thread would end the whole program, so it becomes a
        // message for error().
        return error.what();
    }
    return {};
}

}  // namespace velloran
