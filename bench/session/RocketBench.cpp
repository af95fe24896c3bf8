// Velloran serving a sync-tracker demo over loopback TCP: how soon a key edit reaches the demo,
// and what a demo asking for many tracks costs the editor's frames.
//
//   ./build/bench/session/rocket_bench
//
// KeyEditRoundTrip: 1,000 edits of one key's value. Each edit is made on the main thread and
// the server's frame update runs; a demo thread reads the SET_KEY off its socket and answers
// with a SET_ROW; frames run back to back until that row has moved the playhead. Counters: the
// median, 99th percentile and worst of edit -> demo -> back, in microseconds. A frame lasts
// 16.7 ms at 60 Hz; in the program the edit is made while the UI draws and leaves at the start
// of the next frame, so the frame adds its own wait on top of these figures.
//
// ServeThousandTracks: a project with 1,000 tracks of 100 keys each; the demo asks for all
// of them (each request in three writes, as the client library sends them) and reads until it
// holds every key. Frames run every 16.7 ms as the program's loop does. Counters: the time from
// the first request to the last key, and the longest and mean server update per frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "bench/support/StillTransport.h"
#include "platform/ShellState.h"
#include "platform/TcpSocket.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "project/RocketTracks.h"
#include "session/RocketProtocol.h"
#include "session/RocketServer.h"
#include "session/Transport.h"
#include "timeline/Event.h"

using namespace velloran;
using Clock = std::chrono::steady_clock;

namespace {

struct Rig {
    Rig() {
        shell().currentBeat = 0.0f;
        demo = std::make_unique<Demo>(LoadOptions{.dataOnly = true});
        demo->tempo.paused = true;
        demo->tempo.endBeat = 1e6f;
        transport.setTempo(&demo->tempo);
        server.configure(RocketServeSettings{0, std::nullopt});
    }
    void frame() { server.update(*demo, transport, 8); }

    std::unique_ptr<Demo> demo;
    StillTicks ticks{0};
    SilentMusic music;
    Transport transport{shell(), ticks, music};
    RocketServer server;
};

// The demo's end, on its own thread: connects, greets, and hands each message to `onMessage`.
struct DemoThread {
    std::unique_ptr<platform::TcpStream> stream;
    std::vector<uint8_t> in;

    bool connect(int port) {
        std::string error;
        stream = platform::TcpStream::connect("127.0.0.1", port, error);
        while (stream && stream->poll() == platform::TcpStream::State::Connecting) std::this_thread::yield();
        if (!stream || stream->poll() != platform::TcpStream::State::Open) return false;
        stream->setNoDelay();
        send(std::vector<uint8_t>(rocket::DemoGreeting.begin(), rocket::DemoGreeting.end()));
        return true;
    }
    void send(const std::vector<uint8_t>& bytes) {
        std::size_t at = 0;
        while (at < bytes.size()) {
            const long n = stream->send(bytes.data() + at, bytes.size() - at);
            if (n < 0) return;
            at += static_cast<std::size_t>(n);
        }
    }
    // Reads until `count` bytes are there (spinning: the latency measured is the server's).
    bool readAtLeast(std::size_t count, const std::atomic<bool>& stop) {
        uint8_t buffer[1 << 16];
        while (in.size() < count) {
            if (stop) return false;
            const long got = stream->receive(buffer, sizeof buffer);
            if (got < 0) return false;
            if (got == 0) {
                std::this_thread::yield();
                continue;
            }
            in.insert(in.end(), buffer, buffer + got);
        }
        return true;
    }
    void consume(std::size_t count) { in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(count)); }
};

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const std::size_t index =
        std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())));
    return values[index];
}

void KeyEditRoundTrip(benchmark::State& state) {
    Rig rig;
    setListKeys(ensureRocketTrack(*rig.demo, "fx:level"), {{0, 0.0f, 1}, {64, 1.0f, 0}}, 8);
    markChanged(*rig.demo);
    std::atomic<bool> stop{false};
    std::atomic<bool> ready{false};
    std::thread demoThread([&] {
        DemoThread d;
        if (!d.connect(rig.server.port())) return;
        if (!d.readAtLeast(12 + 5 + 2, stop)) return;
        d.consume(12 + 5 + 2);
        std::vector<uint8_t> ask;
        rocket::appendGetTrack(ask, "fx:level");
        d.send(ask);
        if (!d.readAtLeast(28, stop)) return;
        d.consume(28);
        ready = true;
        // Every SET_KEY is answered with the row it names plus one, which moves the playhead.
        uint32_t answer = 1;
        while (!stop) {
            if (!d.readAtLeast(14, stop)) return;
            d.consume(14);
            std::vector<uint8_t> row;
            rocket::appendSetRow(row, answer++);
            d.send(row);
        }
    });
    while (!ready) rig.frame();
    std::vector<double> micros;
    uint32_t expectedRow = 1;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            const auto start = Clock::now();
            findRocketTracks(*rig.demo)->findVariable("fx:level")->points[0].value = static_cast<float>(i + 1);
            markChanged(*rig.demo);
            const float target = static_cast<float>(expectedRow) / 8.0f;
            do rig.frame();
            while (shell().currentBeat != target);
            micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            ++expectedRow;
        }
    }
    stop = true;
    demoThread.join();
    state.counters["median_us"] = percentile(micros, 0.5);
    state.counters["p99_us"] = percentile(micros, 0.99);
    state.counters["worst_us"] = *std::max_element(micros.begin(), micros.end());
    state.counters["frame_us"] = 16667;
}
BENCHMARK(KeyEditRoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond);

void ServeThousandTracks(benchmark::State& state) {
    constexpr int Tracks = 1000, Keys = 100;
    Rig rig;
    std::vector<TrackKey> keys;
    for (int k = 0; k < Keys; ++k) keys.push_back({k * 4, static_cast<float>(k), static_cast<uint8_t>(k % 4)});
    for (int t = 0; t < Tracks; ++t)
        setListKeys(ensureRocketTrack(*rig.demo, "group" + std::to_string(t % 10) + ":track" + std::to_string(t)), keys,
                    8);
    markChanged(*rig.demo);
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    Clock::time_point asked, served;
    std::thread demoThread([&] {
        DemoThread d;
        if (!d.connect(rig.server.port())) return;
        if (!d.readAtLeast(12 + 5 + 2, stop)) return;
        d.consume(12 + 5 + 2);
        asked = Clock::now();
        for (int t = 0; t < Tracks; ++t) {
            const std::string name = "group" + std::to_string(t % 10) + ":track" + std::to_string(t);
            std::vector<uint8_t> ask;
            rocket::appendGetTrack(ask, name);
            d.send({ask.begin(), ask.begin() + 1});
            d.send({ask.begin() + 1, ask.begin() + 5});
            d.send({ask.begin() + 5, ask.end()});
        }
        if (d.readAtLeast(static_cast<std::size_t>(Tracks) * Keys * 14, stop)) served = Clock::now();
        done = true;
    });
    double longest = 0, total = 0;
    int frames = 0;
    for (auto _ : state) {
        auto next = Clock::now();
        while (!done) {
            const auto start = Clock::now();
            rig.frame();
            const double took = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            longest = std::max(longest, took);
            total += took;
            ++frames;
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
        }
    }
    stop = true;
    demoThread.join();
    state.counters["serve_ms"] = std::chrono::duration<double, std::milli>(served - asked).count();
    state.counters["frames"] = frames;
    state.counters["longest_update_us"] = longest;
    state.counters["mean_update_us"] = frames ? total / frames : 0;
}
BENCHMARK(ServeThousandTracks)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
