// The JSON parser on damaged and escape-heavy text: time must grow in step with the text. Each
// case runs at three sizes, each twice the one before; Google Benchmark fits the times to N
// ("BigO" and "RMS" rows): a linear parser shows about the same time per byte at every size.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "persistence/JsonValue.h"

using namespace velloran;

namespace {

// An array of `bytes` bytes in which every element is a number spoiled by the character after it
// ("1x"): one message every three bytes, each with its line and column.
std::string arrayOfBadNumbers(std::size_t bytes) {
    std::string text = "[";
    while (text.size() + 3 < bytes) text += "1x,";
    text += "1]";
    return text;
}

// One string holding `count` "\n" escapes.
std::string stringOfEscapes(std::size_t count) {
    std::string text = "\"";
    text.reserve(2 * count + 2);
    for (std::size_t i = 0; i < count; ++i) text += "\\n";
    text += '"';
    return text;
}

void parse(benchmark::State& state, const std::string& text) {
    std::vector<std::string> messages;
    for (auto _ : state) {
        messages.clear();
        JsonValue value = JsonValue::parse(text, &messages, "damaged.json");
        benchmark::DoNotOptimize(value);
    }
    state.counters["messages"] = static_cast<double>(messages.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.SetComplexityN(static_cast<int64_t>(text.size()));
}

void BM_JsonParse_Errors(benchmark::State& state) {
    parse(state, arrayOfBadNumbers(static_cast<std::size_t>(state.range(0)) << 10));
}

void BM_JsonParse_Escapes(benchmark::State& state) {
    parse(state, stringOfEscapes(static_cast<std::size_t>(state.range(0)) << 10));
}

}  // namespace

// 200, 400 and 800 KB of errors; 250 Ki, 500 Ki and 1 Mi escapes.
BENCHMARK(BM_JsonParse_Errors)->Arg(200)->Arg(400)->Arg(800)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonParse_Escapes)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
