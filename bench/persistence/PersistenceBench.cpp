// Throughput of the codec, the JSON parser and writer and base64, each beside its peers on the
// same input. Read the figures as ratios within one run.
#include <benchmark/benchmark.h>

#include <lz4.h>
#include <zlib.h>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "persistence/Base64.h"
#include "persistence/BinaryStream.h"
#include "persistence/Codec.h"
#include "persistence/JsonValue.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/ProjectFiles.h"

using namespace velloran;

namespace {

// About 1 MB of GLSL-like shader text: varied statements, names and numbers.
const std::string& shaderCorpus() {
    // Built on the first call and kept for the life of the process, so the benchmarks that ask for
    // it share one string. Callers fetch it before their timed loop, which keeps the generation
    // out of the figures.
    static const std::string corpus = [] {
        // A fixed seed gives the same text on every run of a build, so figures from separate runs
        // stay comparable.
        std::mt19937 rng(42);
        const char* types[] = {"float", "vec2", "vec3", "vec4", "mat3"};
        const char* funcs[] = {"sin", "cos", "length", "normalize", "smoothstep", "mix", "fract", "abs", "dot"};
        const char* names[] = {"uv", "p", "col", "d", "t", "n", "ro", "rd", "glow", "dist", "h", "q"};
        // Takes the array by reference so that std::size still sees its length; a decayed pointer
        // would not compile here.
        auto pick = [&](auto& list) { return std::string(list[rng() % std::size(list)]); };
        // Two draws make one literal: a first draw of 734 modulo 1000 gives the whole part 7, so
        // it lies in 0 to 9. The second is printed without leading zeros, so 5 yields "7.5" and
        // not "7.005".
        auto number = [&] { return std::to_string(rng() % 1000 / 100) + "." + std::to_string(rng() % 1000); };
        std::string s;
        int shader = 0;
        // The size is tested only between shaders, so the text ends with a complete one, slightly
        // past 1,048,576 bytes.
        while (s.size() < (1u << 20)) {
            // Apart from the running number this header is identical in each shader, which gives
            // the compressors long repeats to find among the varied statements.
            s += "#version 150\n// effect " + std::to_string(shader++) +
                 "\nuniform float beat;\n"
                 "uniform vec2 resolution;\nuniform sampler2D tex;\nout vec4 fragColor;\n\n";
            // The index is appended to the picked name, as in "glow0" or "p1", so the four
            // functions of one shader never share a name.
            for (int f = 0; f < 4; ++f) {
                s += pick(types) + " " + pick(names) + std::to_string(f) + "(vec3 " + pick(names) + ") {\n";
                for (int line = 0; line < 6; ++line)
                    s += "    " + pick(types) + " " + pick(names) + " = " + pick(funcs) + "(" + pick(names) + " * " +
                         number() + " + beat) * " + number() + ";\n";
                s += "    return " + pick(names) + ";\n}\n\n";
            }
            s += "void main() {\n    vec2 uv = gl_FragCoord.xy / resolution.xy;\n"
                 "    fragColor = vec4(texture(tex, uv).rgb * " +
                 number() + ", 1.0);\n}\n\n";
        }
        return s;
    }();
    return corpus;
}

// About 10 MB of project-like JSON: thousands of small objects plus a few multi-megabyte base64
// strings of embedded resources, in the layout project files are written with.
const std::string& projectJson() {
    static const std::string text = [] {
        std::mt19937 rng(7);
        JsonValue root = JsonValue::object();
        // A reference from member() is finished with before the next member is added to the same
        // parent: events before "datas", datas before "bpm". Keep that order, so nothing depends
        // on references surviving the growth of an object.
        JsonValue& events = root.member("events");
        for (int i = 0; i < 12000; ++i) {
            // For i = 9 this gives start_beat 2.25, end_beat 6.25, layer 1, visible false and
            // "effect_9". The 50 effect names recur 240 times each over the 12,000 events.
            JsonValue event{{"start_beat", i * 0.25},
                            {"end_beat", i * 0.25 + 4.0},
                            {"layer", i % 8},
                            {"visible", (i % 3) != 0},
                            {"effect", "effect_" + std::to_string(i % 50)}};
            JsonValue& points = event.member("control_points");
            // Dividing by 7 leaves mostly endless fractions, so parsers and writers have to handle
            // full-length numbers besides short ones such as 1.5.
            for (int k = 0; k < 3; ++k)
                points.append(JsonValue{{"beat", k * 1.5}, {"value", static_cast<double>(rng() % 1000) / 7.0}});
            events.append(std::move(event));
        }
        JsonValue& datas = root.member("datas");
        for (int i = 0; i < 3; ++i) {
            // 1,800,000 is divisible by 3, so each blob becomes exactly 2,400,000 base64
            // characters without padding; the three make up 7.2 MB of the text.
            std::vector<uint8_t> blob(1800000);
            for (auto& b : blob) b = static_cast<uint8_t>(rng());
            datas.append(JsonValue{{"name", "resources/blob" + std::to_string(i) + ".bin"},
                                   {"data_buffer", base64Encode(blob.data(), blob.size())}});
        }
        root.member("bpm") = JsonValue(130.0);
        return root.dump(1, "  ");
    }();
    return text;
}

// The showcase saved as a complete JSON project (its resources inside as base64), as the editor's
// "Save JSON (complete)" writes it; loaded data-only, so no display is needed.
const std::string& showcaseJson() {
    static const std::string text = [] {
        // The project is opened by a relative name, so the process moves into the showcase folder
        // first. The working directory is shared by the whole process, hence it is put back once
        // the demo is destroyed.
        const std::filesystem::path before = std::filesystem::current_path();
        std::filesystem::current_path(std::string(VELLORAN_SOURCE_DIR) + "/examples/showcase");
        // This is shared shell state and is not set back, so the setting holds for the benchmarks
        // that run afterwards too.
        shell().progressNotices = false;
        std::unique_ptr<Demo> demo = loadJsonProject("content.dat.json", MissingFiles::Refuse, {.dataOnly = true});
        std::string json = jsonProjectText(*demo, false);
        demo.reset();
        std::filesystem::current_path(before);
        return json;
    }();
    return text;
}

// 10 MiB (10,485,760 bytes) from a fixed seed, keeping the low 8 bits of each draw. The base64
// benchmarks and their memcpy baseline share it.
const std::vector<uint8_t>& randomBytes() {
    static const std::vector<uint8_t> bytes = [] {
        std::mt19937 rng(3);
        std::vector<uint8_t> b(10u << 20);
        for (auto& x : b) x = static_cast<uint8_t>(rng());
        return b;
    }();
    return bytes;
}

// Call it after the timed loop, when iterations() is final. The ratio is input over output, so
// 1,000,000 bytes packed into 250,000 report 4 and higher is better. Throughput counts
// uncompressed bytes, which keeps compressors with different ratios comparable.
void reportRatio(benchmark::State& state, std::size_t in, std::size_t out) {
    state.counters["ratio"] = static_cast<double>(in) / static_cast<double>(out);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in));
}

// compress() returns a new string each time, so its allocation is part of the figure, whereas the
// LZ4 and zlib benchmarks write into a buffer allocated once.
void BM_Compress_Velloran(benchmark::State& state) {
    const std::string& in = shaderCorpus();
    std::size_t out = 0;
    for (auto _ : state) {
        std::string packed = compress(in);
        out = packed.size();
        benchmark::DoNotOptimize(packed);
    }
    reportRatio(state, in.size(), out);
}

void BM_Compress_LZ4(benchmark::State& state) {
    const std::string& in = shaderCorpus();
    // The bound is LZ4's worst-case size, so the compressor cannot run out of room even on
    // incompressible input.
    std::vector<char> packed(LZ4_compressBound(static_cast<int>(in.size())));
    int out = 0;
    for (auto _ : state) {
        out = LZ4_compress_default(in.data(), packed.data(), static_cast<int>(in.size()),
                                   static_cast<int>(packed.size()));
        benchmark::DoNotOptimize(packed.data());
    }
    reportRatio(state, in.size(), static_cast<std::size_t>(out));
}

void compressWithZlib(benchmark::State& state, int level) {
    const std::string& in = shaderCorpus();
    std::vector<Bytef> packed(compressBound(in.size()));
    uLongf out = 0;
    for (auto _ : state) {
        // compress2 reads the capacity from this variable and overwrites it with the packed size.
        // Without the reset, the second iteration would offer only the first one's result size as
        // room.
        out = packed.size();
        compress2(packed.data(), &out, reinterpret_cast<const Bytef*>(in.data()), in.size(), level);
        benchmark::DoNotOptimize(packed.data());
    }
    reportRatio(state, in.size(), out);
}

// zlib's fastest level: the compressor's speed target.
void BM_Compress_Zlib1(benchmark::State& state) { compressWithZlib(state, 1); }
// zlib's default level.
void BM_Compress_Zlib6(benchmark::State& state) { compressWithZlib(state, 6); }

// A new decoder each time: its output is allocated (and paged in) as part of the work.
void BM_Decompress_Velloran(benchmark::State& state) {
    const std::string& in = shaderCorpus();
    // Packed once outside the loop, so only decoding is timed.
    const std::string packed = compress(in);
    for (auto _ : state) {
        Decompressor decoder;
        decoder.feed(packed);
        benchmark::DoNotOptimize(decoder.output().data());
    }
    // Counts the decoded size, not the packed one, as the other decompression benchmarks do;
    // otherwise a better ratio would look like a slower decoder.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

// One decoder for every message, its output buffer reused: the same work as the peers below,
// which decode into a buffer allocated once.
void BM_Decompress_VelloranReused(benchmark::State& state) {
    const std::string& in = shaderCorpus();
    const std::string packed = compress(in);
    // Lives outside the loop, so complete messages are fed one after another with no reset call in
    // between.
    Decompressor decoder;
    for (auto _ : state) {
        decoder.feed(packed);
        benchmark::DoNotOptimize(decoder.output().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void BM_Decompress_LZ4(benchmark::State& state) {
    const std::string& in = shaderCorpus();
    std::vector<char> packed(LZ4_compressBound(static_cast<int>(in.size())));
    // The buffer keeps its worst-case length, so the decoder must be given this returned size and
    // not packed.size().
    const int size =
        LZ4_compress_default(in.data(), packed.data(), static_cast<int>(in.size()), static_cast<int>(packed.size()));
    std::string out(in.size(), '\0');
    for (auto _ : state) {
        LZ4_decompress_safe(packed.data(), out.data(), size, static_cast<int>(out.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void BM_Decompress_Zlib6(benchmark::State& state) {
    const std::string& in = shaderCorpus();
    std::vector<Bytef> packed(compressBound(in.size()));
    uLongf size = packed.size();
    compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(in.data()), in.size(), 6);
    std::vector<Bytef> out(in.size());
    for (auto _ : state) {
        // Capacity on the way in, decoded size on the way out, so it is set afresh for each call.
        uLongf outSize = out.size();
        uncompress(out.data(), &outSize, packed.data(), size);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

// The value is destroyed at the end of each iteration, so freeing the tree is timed along with
// building it. The same holds for the two peers.
void BM_JsonParse_Velloran(benchmark::State& state) {
    const std::string& text = projectJson();
    for (auto _ : state) {
        JsonValue v = JsonValue::parse(text);
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_JsonParse_Nlohmann(benchmark::State& state) {
    const std::string& text = projectJson();
    for (auto _ : state) {
        nlohmann::json v = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_JsonParse_RapidJson(benchmark::State& state) {
    const std::string& text = projectJson();
    for (auto _ : state) {
        rapidjson::Document v;
        // The non-destructive parse: strings are copied into the document's own allocator, and the
        // shared input stays intact for the next iteration.
        v.Parse(text.data(), text.size());
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_JsonParseShowcase_Velloran(benchmark::State& state) {
    const std::string& text = showcaseJson();
    for (auto _ : state) {
        JsonValue v = JsonValue::parse(text);
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_JsonParseShowcase_Nlohmann(benchmark::State& state) {
    const std::string& text = showcaseJson();
    for (auto _ : state) {
        nlohmann::json v = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_JsonParseShowcase_RapidJson(benchmark::State& state) {
    const std::string& text = showcaseJson();
    for (auto _ : state) {
        rapidjson::Document v;
        v.Parse(text.data(), text.size());
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The parse happens once, before the loop. Throughput is based on the bytes this writer produced,
// so a writer with a slightly different layout is measured against its own output.
void BM_JsonDump_Velloran(benchmark::State& state) {
    const JsonValue v = JsonValue::parse(projectJson());
    std::size_t size = 0;
    for (auto _ : state) {
        std::string out = v.dump(1, "  ");
        size = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_JsonDump_Nlohmann(benchmark::State& state) {
    const nlohmann::json v = nlohmann::json::parse(projectJson());
    std::size_t size = 0;
    for (auto _ : state) {
        std::string out = v.dump(2);
        size = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_JsonDump_RapidJson(benchmark::State& state) {
    rapidjson::Document v;
    v.Parse(projectJson().data(), projectJson().size());
    std::size_t size = 0;
    for (auto _ : state) {
        // A new buffer each time, so its growth is timed just as the other two writers pay for a
        // new string.
        rapidjson::StringBuffer buffer;
        rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
        // Two spaces per level, matching nlohmann's dump(2).
        writer.SetIndent(' ', 2);
        v.Accept(writer);
        size = buffer.GetSize();
        benchmark::DoNotOptimize(buffer.GetString());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_Base64Encode(benchmark::State& state) {
    const auto& bytes = randomBytes();
    for (auto _ : state) {
        std::string text = base64Encode(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_Base64Decode(benchmark::State& state) {
    const auto& bytes = randomBytes();
    const std::string text = base64Encode(bytes.data(), bytes.size());
    for (auto _ : state) {
        auto back = base64Decode(text);
        benchmark::DoNotOptimize(back);
    }
    // Counts base64 characters, whereas encoding counts raw bytes. The same data is 13,981,016
    // characters here against 10,485,760 bytes there, so the two rates have different bases.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Baseline for the base64 figures: copying the same 10 MB.
void BM_Base64Baseline_Memcpy(benchmark::State& state) {
    const auto& bytes = randomBytes();
    for (auto _ : state) {
        // Allocates a new vector per iteration, so the baseline includes the cost of fresh memory
        // and not just the copy.
        std::vector<uint8_t> copy(bytes);
        benchmark::DoNotOptimize(copy);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// Many short texts (names) as string records: each record sets up its own compressor table.
void BM_StringRecordWriteShort(benchmark::State& state) {
    for (auto _ : state) {
        BinaryWriter writer;
        // Each text is 13 or 14 characters long. Building it with to_string is inside the timing,
        // so the figure is slightly more than the record writing alone.
        for (int i = 0; i < 100; ++i) writer.writeString("effect_name_" + std::to_string(i));
        benchmark::DoNotOptimize(writer.bytes().data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 100));
}

void BM_StringRecordReadShort(benchmark::State& state) {
    BinaryWriter writer;
    for (int i = 0; i < 100; ++i) writer.writeString("effect_name_" + std::to_string(i));
    for (auto _ : state) {
        // A new reader starts again at the first record; the loop below must read exactly as many
        // records as were written above. The writer stays alive and unchanged meanwhile, since the
        // reader is given a pointer into its buffer.
        BinaryReader reader(writer.bytes().data(), writer.bytes().size());
        for (int i = 0; i < 100; ++i) benchmark::DoNotOptimize(reader.readString());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 100));
}

}  // namespace

// Benchmarks run in the order registered, so peers stand together in the report. With a filter,
// only the inputs the selected ones use are generated.
BENCHMARK(BM_Compress_Velloran)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compress_LZ4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compress_Zlib1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compress_Zlib6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decompress_Velloran)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decompress_VelloranReused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decompress_LZ4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decompress_Zlib6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonParse_Velloran)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonParse_Nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonParse_RapidJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonParseShowcase_Velloran)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonParseShowcase_Nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonParseShowcase_RapidJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonDump_Velloran)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonDump_Nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonDump_RapidJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Base64Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Base64Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Base64Baseline_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringRecordWriteShort)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StringRecordReadShort)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
