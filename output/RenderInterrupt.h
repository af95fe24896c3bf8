#pragma once
// How Ctrl+C and SIGTERM (what a scheduler sends to end a job) stop a render or a join. A signal
// handler reaches only what its program keeps for it, so the program (velloran-tool's main) owns
// the flag and the handler that sets it; the render installs that handler for both signals while
// it draws frames and while the video encodes, and puts the previous handlers back after.

#include <atomic>
#include <csignal>

namespace velloran {

struct RenderInterrupt {
    std::atomic<bool>& requested;    // set by `handler`; cleared when the frames start
    void (*handler)(int) = nullptr;  // null: the signals keep whatever handlers they have
};

// `interrupt`'s handler is installed for SIGINT and SIGTERM from construction to destruction.
class InterruptHandlers {
public:
    explicit InterruptHandlers(const RenderInterrupt& interrupt) : installed_(interrupt.handler != nullptr) {
        if (!installed_) return;
        int_ = std::signal(SIGINT, interrupt.handler);
        term_ = std::signal(SIGTERM, interrupt.handler);
    }
    ~InterruptHandlers() {
        if (!installed_) return;
        std::signal(SIGINT, int_);
        std::signal(SIGTERM, term_);
    }
    InterruptHandlers(const InterruptHandlers&) = delete;
    InterruptHandlers& operator=(const InterruptHandlers&) = delete;

private:
    bool installed_;
    void (*int_)(int) = nullptr;
    void (*term_)(int) = nullptr;
};

}  // namespace velloran
