#pragma once
// The hand-over from the threads that receive live input (the OSC socket's, each MIDI port's)
// to the main thread, which uses the values at its next frame.
//
// One queue per receiving thread: a fixed ring of `Capacity` records with one producer and one
// consumer and no locks. A push onto a full ring is refused and counted, so a flood of messages
// costs a fixed amount of memory, and what was lost shows in the Live Control window.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace velloran {

// One received input, copied whole into the ring (no allocation on the receiving thread).
struct LiveInput {
    enum class Kind : uint8_t {
        Osc,         // an OSC message: `text` is its address
        OscProblem,  // a datagram that was not OSC: `text` says what was wrong
        Midi,        // a MIDI message of `midiSize` bytes from MIDI port `midiPort`
    };
    static constexpr std::size_t TextCapacity = 256;
    static constexpr std::size_t MaxArguments = 4;

    Kind kind = Kind::Osc;
    uint8_t argumentCount = 0;  // OSC: type tags kept in `types` (more are cut, `truncated` set)
    bool truncated = false;     // the address or the arguments did not fit
    uint8_t midiSize = 0;
    int32_t midiPort = 0;
    std::array<uint8_t, 3> midi{};
    std::array<char, MaxArguments> types{};
    std::array<double, MaxArguments> numbers{};
    std::array<char, TextCapacity> text{};  // zero-terminated

    void setText(std::string_view value) {
        const std::size_t size = value.size() < TextCapacity ? value.size() : TextCapacity - 1;
        if (size < value.size()) truncated = true;
        std::memcpy(text.data(), value.data(), size);
        text[size] = '\0';
    }
    std::string_view textView() const { return std::string_view(text.data()); }
};

template <class T, std::size_t Capacity>
class BoundedQueue {
    static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "a power of two");

public:
    BoundedQueue() : slots_(std::make_unique<std::array<T, Capacity>>()) {}

    // Producer side. False (and one more dropped) when the ring is full.
    bool push(const T& value) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail - head_.load(std::memory_order_acquire) >= Capacity) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        (*slots_)[tail & (Capacity - 1)] = value;
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

    // Consumer side: calls `use(value)` for everything queued so far, oldest first; returns how
    // many. Records pushed while it runs wait for the next call.
    template <class Use>
    std::size_t drain(Use&& use) {
        std::size_t head = head_.load(std::memory_order_relaxed);
        const std::size_t tail = tail_.load(std::memory_order_acquire);
        const std::size_t count = tail - head;
        for (; head != tail; ++head) {
            use(static_cast<const T&>((*slots_)[head & (Capacity - 1)]));
            head_.store(head + 1, std::memory_order_release);
        }
        return count;
    }

    uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }
    std::size_t size() const { return tail_.load(std::memory_order_acquire) - head_.load(std::memory_order_acquire); }
    static constexpr std::size_t capacity() { return Capacity; }

private:
    std::unique_ptr<std::array<T, Capacity>> slots_;
    alignas(64) std::atomic<std::size_t> head_{0};
    alignas(64) std::atomic<std::size_t> tail_{0};
    std::atomic<uint64_t> dropped_{0};
};

// Enough for a fifth of a second of 10,000 messages a second when a frame is slow.
inline constexpr std::size_t LiveQueueCapacity = 2048;
using LiveQueue = BoundedQueue<LiveInput, LiveQueueCapacity>;

}  // namespace velloran
