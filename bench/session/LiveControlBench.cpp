// OSC in over loopback, from the packet on the socket to the value the next frame draws with.
//
//   ./build/bench/session/live_control_bench
//
// OscPacketToFrameValue: liblo sends one value to the program's socket on 127.0.0.1; frames run
// back to back until the value is in the table the frame pass reads (render/LiveValues.h).
// Its time is the whole hand-over (socket, receiving thread, queue, the frame's update); a
// frame lasts 16.7 ms at 60 Hz, so anything well below that is used by the next frame.
//
// OscFlood10kPerSecondFor10s: a sender thread sends 10,000 messages a second for 10 seconds
// (ten every millisecond) while the main thread runs 60 frames a second, each taking what
// arrived. Counters: the longest and the mean frame update, frames that missed their 16.7 ms,
// messages received and dropped (the queue is bounded), and how much the resident memory grew.

#include <benchmark/benchmark.h>

#include <lo/lo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/StillTransport.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "render/Effect.h"
#include "render/ShaderProgram.h"
#include "render/UniformDef.h"
#include "session/LiveControl.h"
#include "session/Transport.h"

using namespace velloran;
using Clock = std::chrono::steady_clock;

namespace {

// Effect "fx" with the uniform "speed", listening on a port the system picks. Data only: no
// window or GL context is needed to take values in.
struct Rig {
    Rig() {
        constexpr LoadOptions dataOnly{.dataOnly = true};
        demo = std::make_unique<Demo>(dataOnly);
        auto program = std::make_unique<ShaderProgram>(dataOnly);
        program->uniformDefs.push_back(std::make_unique<UniformDef>("speed", 0.0f, 1e9f, 0.0f));
        demo->effects.push_back(
            std::make_unique<Effect>("fx", program.get(), nullptr, nullptr, false, false, nullptr, dataOnly));
        demo->shaders.push_back(std::move(program));
        demo->live.osc = OscInSettings{0, std::nullopt};
        transport.setTempo(&demo->tempo);
        live.update(*demo, transport);
        address = lo_address_new("127.0.0.1", std::to_string(live.oscPort()).c_str());
    }
    ~Rig() { lo_address_free(address); }
    float value() const {
        const LiveValue* v = live.values().uniform("fx", "speed");
        return v ? v->value : -1.0f;
    }

    std::unique_ptr<Demo> demo;
    StillTicks ticks{0};
    SilentMusic music;
    Transport transport{shell(), ticks, music};
    LiveControl live;
    lo_address address = nullptr;
};

long residentKilobytes() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE) / 1024;
}

void OscPacketToFrameValue(benchmark::State& state) {
    Rig rig;
    float next = 1.0f;
    std::vector<double> times;
    for (auto _ : state) {
        const float sent = next++;
        const auto start = Clock::now();
        lo_send(rig.address, "/velloran/uniform/fx/speed", "f", sent);
        while (rig.value() != sent) rig.live.update(*rig.demo, rig.transport);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        times.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    // On a loaded machine the scheduler now and then holds a thread back: the median and the
    // 99th percentile say more than the mean.
    std::sort(times.begin(), times.end());
    auto at = [&](double q) {
        return times[static_cast<std::size_t>(q * static_cast<double>(times.size() - 1))] * 1e3;
    };
    state.counters["p50_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = times.back() * 1e3;
    state.counters["frame_ms"] = 1e3 / 60.0;
}
BENCHMARK(OscPacketToFrameValue)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

void OscFlood10kPerSecondFor10s(benchmark::State& state) {
    constexpr int PerSecond = 10000, Seconds = 10, PerMillisecond = PerSecond / 1000;
    const auto frame = std::chrono::microseconds(16667);
    for (auto _ : state) {
        Rig rig;
        const long residentBefore = residentKilobytes();
        std::atomic<bool> sending{true};
        std::thread sender([&] {
            lo_address to = lo_address_new("127.0.0.1", std::to_string(rig.live.oscPort()).c_str());
            const auto begin = Clock::now();
            for (int ms = 0; ms < Seconds * 1000; ++ms) {
                for (int i = 0; i < PerMillisecond; ++i)
                    lo_send(to, "/velloran/uniform/fx/speed", "f", static_cast<float>(ms * PerMillisecond + i));
                std::this_thread::sleep_until(begin + std::chrono::milliseconds(ms + 1));
            }
            lo_address_free(to);
            sending = false;
        });
        double longest = 0.0, total = 0.0;
        int frames = 0, late = 0;
        auto due = Clock::now();
        while (sending) {
            due += frame;
            std::this_thread::sleep_until(due);
            const auto start = Clock::now();
            if (start - due > frame) ++late;  // this frame began a whole frame late
            rig.live.update(*rig.demo, rig.transport);
            const double spent = std::chrono::duration<double>(Clock::now() - start).count();
            longest = std::max(longest, spent);
            total += spent;
            ++frames;
            if (spent > std::chrono::duration<double>(frame).count()) ++late;
        }
        sender.join();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        rig.live.update(*rig.demo, rig.transport);
        const LiveStatistics stats = rig.live.statistics();
        state.counters["frames"] = frames;
        state.counters["late_frames"] = late;
        state.counters["update_max_ms"] = longest * 1e3;
        state.counters["update_mean_ms"] = total / std::max(frames, 1) * 1e3;
        state.counters["received"] = static_cast<double>(stats.received);
        state.counters["dropped"] = static_cast<double>(stats.dropped);
        state.counters["lost_on_the_way"] =
            static_cast<double>(PerSecond * Seconds) - static_cast<double>(stats.received + stats.dropped);
        state.counters["rss_growth_kb"] = static_cast<double>(residentKilobytes() - residentBefore);
        state.counters["last_value"] = rig.value();
    }
}
BENCHMARK(OscFlood10kPerSecondFor10s)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
