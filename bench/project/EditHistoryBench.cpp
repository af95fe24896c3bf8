// Undo and redo of 1,000 mixed project edits on the showcase: renames, reorders, start beats set
// in place, effects added, effects removed while events and other effects use them, and control
// points added to an event as the Event Manager records them (the event's fields before and after). Each
// benchmark iteration takes back (or brings back) all 1,000; "per_edit" is the time of one.
// "history_bytes" is the memory the history holds for the run, objects it keeps aside counted by
// their own size only (no resource bytes are copied into it).
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" env SDL_AUDIODRIVER=dummy ./build/bench/project/edit_history_bench

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/support/GlBenchWindow.h"
#include "editor/InspectorWatch.h"
#include "project/Demo.h"
#include "project/EditHistory.h"
#include "project/ProjectEdits.h"
#include "project/ProjectFiles.h"
#include "render/Effect.h"
#include "timeline/Event.h"

using namespace velloran;

namespace {

constexpr int EditCount = 1000;

struct Run {
    std::unique_ptr<Demo> demo;
    EditHistory history;
};

Run& run() {
    static Run instance;
    return instance;
}

void makeMixedEdits(Demo& demo, EditHistory& history) {
    for (int i = 0; i < EditCount; ++i) {
        const std::size_t events = demo.events.size();
        switch (i % 6) {
            case 0: renameObject(demo, ObjectKind::Event, i % events, "event " + std::to_string(i)); break;
            case 1: moveObject(demo, ObjectKind::Event, 0, events - 1); break;
            case 2: {
                Event& event = *demo.events[i % events];
                const float before = event.startBeat;
                event.startBeat += 1.0f;
                markChanged(demo);
                history.recordValue(demo, "Change start beat", event.startBeat, before);
                break;
            }
            case 3: addObject(demo, std::make_unique<Effect>("added " + std::to_string(i))); break;
            case 4: removeObject(demo, ObjectKind::Effect, 0); break;  // drawn by events, input of others
            case 5: {
                Event& event = *demo.events[i % events];
                EventFields before = captureFields(event);
                event.variable("bench").points.push_back({static_cast<float>(i % 64), 0.5f, {}});
                markChanged(demo);
                history.record(
                    demo, "Edit event",
                    std::make_unique<FieldsChange<Event, EventFields>>(event, std::move(before), captureFields(event)));
                break;
            }
        }
    }
}

void BM_UndoMixedEdits(benchmark::State& state) {
    Run& r = run();
    for (auto _ : state) {
        for (int i = 0; i < EditCount; ++i) r.history.undo(*r.demo);
        state.PauseTiming();
        while (r.history.redo(*r.demo)) {}
        state.ResumeTiming();
    }
    state.counters["per_edit"] = benchmark::Counter(static_cast<double>(state.iterations()) * EditCount,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["history_bytes"] = static_cast<double>(r.history.memoryBytes());
}

void BM_RedoMixedEdits(benchmark::State& state) {
    Run& r = run();
    for (auto _ : state) {
        state.PauseTiming();
        while (r.history.undo(*r.demo)) {}
        state.ResumeTiming();
        for (int i = 0; i < EditCount; ++i) r.history.redo(*r.demo);
    }
    state.counters["per_edit"] = benchmark::Counter(static_cast<double>(state.iterations()) * EditCount,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["history_bytes"] = static_cast<double>(r.history.memoryBytes());
}

BENCHMARK(BM_UndoMixedEdits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedoMixedEdits)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    GlBenchWindow gl("edit_history_bench", 64, 64);
    if (!gl.ok()) return 1;
    ShowcaseCopy work("velloran-edit-history-bench");

    Run& r = run();
    r.demo = loadJsonProject("content.dat.json");
    r.history.reset(*r.demo);
    setProjectEditRecorder(&r.history);
    makeMixedEdits(*r.demo, r.history);
    std::printf("history: %zu entries, %zu bytes\n", r.history.undoCount(), r.history.memoryBytes());
    // Every entry must really undo and redo, or the figures measure an emptied history.
    int undone = 0, redone = 0;
    while (r.history.undo(*r.demo)) ++undone;
    while (r.history.redo(*r.demo)) ++redone;
    if (undone != EditCount || redone != EditCount) {
        std::fprintf(stderr, "edit_history_bench: %d undone, %d redone of %d\n", undone, redone, EditCount);
        return 1;
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    setProjectEditRecorder(nullptr);
    r.history.reset(*r.demo);
    r.demo.reset();
    return 0;
}
