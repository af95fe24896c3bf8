#pragma once
// The files of an offline render: each written under a temporary name and renamed once whole,
// and the rendered frames encoded to PNG files on worker threads. No GL here: the frames come in
// as read-back pixels.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace velloran {

// Thrown when a file cannot be written whole; the message says which and why, in one line.
class FileWriteFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether a write failure's message says the disk (or the user's quota) is full: a failure of
// the machine, which another try may not meet.
bool isDiskFull(const std::string& message);

// Writes `bytes` to "<path>.part" and renames it to `path` once closed without error
// (writeFileReplacing), so no file under its own name is ever half-written. On failure the
// partial file is removed and FileWriteFailure is thrown.
void writeFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes);

// Encodes frames to PNG files in a folder (frameFileName's names, `digits` long) on worker threads. `submit`
// waits while the queue is full, so memory stays bounded when the encoders are the slower side.
class FrameEncoder {
public:
    FrameEncoder(std::filesystem::path folder, int width, int height, unsigned threads, int digits = 5);
    ~FrameEncoder() { finish(); }
    FrameEncoder(const FrameEncoder&) = delete;
    FrameEncoder& operator=(const FrameEncoder&) = delete;

    // A buffer for a frame's pixels: one a written frame gave back when there is one, so frames
    // do not allocate (and page in) megabytes each.
    std::vector<uint8_t> takeBuffer();

    // `rows`: width * 4 bytes (RGBA) per row, bottom row first, as glReadPixels gives them.
    void submit(int64_t frame, std::vector<uint8_t> rows);

    // Waits until every submitted frame is written, then stops the workers.
    void finish();

    // The first write that failed, empty while all went well.
    std::string error();

private:
    struct Job {
        int64_t frame;
        std::vector<uint8_t> rows;
    };

    void work();
    std::string write(const Job& job) const;

    const std::filesystem::path folder_;
    const int width_;
    const int height_;
    const int digits_;
    const std::size_t maxQueued_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable space_;
    std::deque<Job> queue_;
    std::vector<std::vector<uint8_t>> spare_;  // pixel buffers of written frames, for reuse
    bool finished_ = false;
    std::string error_;
    std::vector<std::thread> workers_;
};

}  // namespace velloran
