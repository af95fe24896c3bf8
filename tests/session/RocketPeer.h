#pragma once
// A scripted peer of the sync tracker's protocol for tests: one end of a TCP connection that
// sends exactly the bytes a test gives it, in the pieces the test chooses, and reads what
// arrives while the code under test runs its frames (`pump`).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TcpSocket.h"
#include "session/RocketProtocol.h"

namespace velloran::test {

using Bytes = std::vector<uint8_t>;

inline Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The messages a test's peer sends, each on its own.
inline Bytes setKey(uint32_t track, int32_t row, float value, uint8_t type) {
    Bytes b;
    rocket::appendSetKey(b, track, {row, value, type});
    return b;
}
inline Bytes getTrack(std::string_view name) {
    Bytes b;
    rocket::appendGetTrack(b, name);
    return b;
}
inline Bytes setRow(uint32_t row) {
    Bytes b;
    rocket::appendSetRow(b, row);
    return b;
}

inline std::string hex(const Bytes& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

struct RocketPeer {
    std::unique_ptr<platform::TcpStream> stream;
    Bytes received;
    std::function<void()> pump;  // one frame of the code under test

    bool open() const { return stream && stream->poll() == platform::TcpStream::State::Open; }

    // Runs frames until `done` holds or `timeout` passes, reading what arrives.
    bool until(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (true) {
            if (pump) pump();
            read();
            if (done()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
        }
    }
    void read() {
        if (!stream) return;
        uint8_t buffer[65536];
        while (true) {
            const long got = stream->receive(buffer, sizeof buffer);
            if (got <= 0) return;
            received.insert(received.end(), buffer, buffer + got);
        }
    }
    bool closedByOther() {
        if (!stream) return true;
        uint8_t buffer[4096];
        const long got = stream->receive(buffer, sizeof buffer);
        if (got > 0) received.insert(received.end(), buffer, buffer + got);
        return got < 0;
    }
    void send(const Bytes& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const long n = stream->send(bytes.data() + sent, bytes.size() - sent);
            ASSERT_GE(n, 0) << "the peer's connection is gone";
            sent += static_cast<std::size_t>(n);
            if (n == 0 && pump) pump();
        }
    }
    // Waits for `count` bytes and takes them off the front.
    Bytes take(std::size_t count) {
        EXPECT_TRUE(until([&] { return received.size() >= count; }))
            << "waited for " << count << " bytes, have " << hex(received);
        const std::size_t n = std::min(count, received.size());
        Bytes front(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(n));
        received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(n));
        return front;
    }
    // Runs a few frames and says whether nothing at all arrived.
    bool quietFor(int frames) {
        for (int i = 0; i < frames; ++i) {
            if (pump) pump();
            read();
        }
        return received.empty();
    }
};

// A port nobody listens on right now.
inline int freePort() {
    std::string error;
    auto probe = platform::TcpListener::open("127.0.0.1", 0, error);
    return probe ? probe->port() : 0;
}

// A demo's end: connects to `port` on 127.0.0.1.
inline RocketPeer connectDemo(int port, std::function<void()> pump) {
    RocketPeer peer;
    peer.pump = std::move(pump);
    std::string error;
    peer.stream = platform::TcpStream::connect("127.0.0.1", port, error);
    EXPECT_TRUE(peer.stream) << error;
    EXPECT_TRUE(peer.until([&] { return peer.stream->poll() != platform::TcpStream::State::Connecting; }));
    return peer;
}

}  // namespace velloran::test
