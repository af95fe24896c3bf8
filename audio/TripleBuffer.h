#pragma once
// Hands whole results from one producer thread to one consumer thread without locks or
// waiting: the producer fills its own slot and publishes it, the consumer takes the newest
// published slot when it wants one. Neither side ever sees a slot the other is writing.

#include <array>
#include <atomic>

namespace velloran {

template <typename T>
class TripleBuffer {
public:
    // Producer: the slot to fill next. Its old contents are whatever was in it before.
    T& back() { return slots_[back_]; }

    // Producer: makes the filled slot the newest result and takes a free slot for the next one.
    void publish() {
        const unsigned previous = middle_.exchange(back_ | FreshBit, std::memory_order_acq_rel);
        back_ = previous & IndexMask;
    }

    // Consumer: switches to the newest published result if there is one; true if it switched.
    bool acquire() {
        if ((middle_.load(std::memory_order_relaxed) & FreshBit) == 0) return false;
        const unsigned previous = middle_.exchange(front_, std::memory_order_acq_rel);
        front_ = previous & IndexMask;
        return true;
    }

    // Consumer: the result taken by the last acquire (a default-constructed T before any).
    const T& front() const { return slots_[front_]; }

private:
    static constexpr unsigned IndexMask = 3;
    static constexpr unsigned FreshBit = 4;

    std::array<T, 3> slots_{};
    unsigned back_ = 0;                // producer only
    std::atomic<unsigned> middle_{1};  // the slot in between, plus FreshBit when unread
    unsigned front_ = 2;               // consumer only
};

}  // namespace velloran
