#pragma once
// The run state a benchmark program owns for its whole run and makes current, as the program's
// start-up does: a benchmark's main makes one before anything else, or runs its benchmarks
// through runBenchmarks.

#include <benchmark/benchmark.h>

#include "platform/Installed.h"
#include "session/SessionState.h"

namespace velloran {

class BenchSession {
public:
    BenchSession() = default;
    BenchSession(const BenchSession&) = delete;
    BenchSession& operator=(const BenchSession&) = delete;

private:
    SessionState session_;
    Installation<SessionState> sessionInstalled_{session_};
};

// What BENCHMARK_MAIN does, inside a BenchSession.
inline int runBenchmarks(int argc, char** argv) {
    BenchSession session;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace velloran
