#pragma once
// The open raw-audio export file, shared between the main thread (opens and closes it) and
// the audio thread (appends blocks). The audio thread borrows the handle for one write at a
// time; closing waits until it is handed back, so a file is never closed mid-append and the
// audio thread never waits for the main thread.

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <thread>

namespace velloran {

class ExportFileSlot {
public:
    // Main thread: starts appending to `file` (an open binary stream).
    void install(std::FILE* file) {
        active_ = file != nullptr;
        file_.store(file, std::memory_order_release);
    }

    // Main thread: stops appending and returns the file for the caller to close (null when
    // none was installed). Waits at most for one block write in progress.
    std::FILE* remove() {
        if (!active_) return nullptr;
        for (;;) {
            if (std::FILE* file = file_.exchange(nullptr, std::memory_order_acq_rel)) {
                active_ = false;
                return file;
            }
            std::this_thread::yield();
        }
    }

    bool active() const { return active_; }  // main thread

    // Audio thread: appends the bytes if a file is installed.
    void append(const void* bytes, std::size_t size) {
        std::FILE* file = file_.exchange(nullptr, std::memory_order_acquire);
        if (!file) return;
        std::fwrite(bytes, 1, size, file);
        file_.store(file, std::memory_order_release);
    }

private:
    std::atomic<std::FILE*> file_{nullptr};
    bool active_ = false;  // main thread only
};

}  // namespace velloran
