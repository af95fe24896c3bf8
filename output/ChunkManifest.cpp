/*
 * Turns the note of a render into JSON text and back, and decides from a set of notes whether
 * their chunks make up one whole render. Writer and reader have to agree on two special forms: the
 * start beat travels as text, and frame counts beyond 32 bits carry a fraction of .0. The reader's
 * range checks come first in practice, as the join check relies on chunks that hold at least one
 * frame and end within the total. That check yields an order of indexes, which is filled only when
 * it returns an empty message.
 */
#include "output/ChunkManifest.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "persistence/JsonValue.h"

namespace velloran {

namespace {

// A JSON string of `text`; the fields hold printable text, so only quotes, backslashes and
// control characters need escaping.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

const JsonValue& field(const JsonValue& document, const char* key, JsonValue::Kind kind) {
    const JsonValue* value = document.find(key);
    // Integral stands for either number kind here, since a large count comes back from the parser
    // as Floating. The returned reference points into the document, which has to outlive it.
    const bool number = kind == JsonValue::Kind::Integral;
    if (!value || (number ? value->kind() != JsonValue::Kind::Integral && value->kind() != JsonValue::Kind::Floating
                          : value->kind() != kind))
        throw std::runtime_error(std::string("\"") + key + "\" is missing or not a " + (number ? "number" : "text"));
    return *value;
}

int64_t wholeNumber(const JsonValue& document, const char* key, int64_t low, int64_t high) {
    const JsonValue& number = field(document, key, JsonValue::Kind::Integral);
    // Small whole numbers parse as integral values, larger ones as floating.
    const double value = number.kind() == JsonValue::Kind::Integral ? number.toInt() : number.toFloat();
    // Written as a negated "in range" so that NaN fails too. The range is settled before the cast
    // to int64_t, and a value such as 2.5 is refused because its floor is 2.
    if (!(value >= static_cast<double>(low) && value <= static_cast<double>(high)) || value != std::floor(value))
        throw std::runtime_error(std::string("\"") + key + "\" is not a whole number from " + std::to_string(low) +
                                 " to " + std::to_string(high));
    return static_cast<int64_t>(value);
}

// A whole number as JSON; one beyond 32 bits with a fraction of .0, as the project's JSON reader
// takes integral numbers of 32 bits only.
std::string number(int64_t value) {
    // 2147483647 is written as it is, while 2147483648 becomes "2147483648.0", which wholeNumber
    // accepts because its fraction is zero.
    const bool small = value >= INT32_MIN && value <= INT32_MAX;
    return std::to_string(value) + (small ? "" : ".0");
}

}  // namespace

std::string manifestText(const ChunkManifest& m) {
    char beat[40];
    // Seventeen significant digits identify any double exactly, so 0.1 is written as
    // 0.10000000000000001 and reads back as the same value. checkChunksJoin compares beats with
    // ==, so fewer digits could make chunks of one render differ.
    std::snprintf(beat, sizeof beat, "%.17g", m.fromBeat);
    std::string text = "{\n";
    text += "  \"tool_version\" : " + quoted(m.toolVersion) + ",\n";
    text += "  \"project_digest\" : " + quoted(m.projectDigest) + ",\n";
    text += "  \"width\" : " + std::to_string(m.width) + ",\n";
    text += "  \"height\" : " + std::to_string(m.height) + ",\n";
    text += "  \"fps\" : " + std::to_string(m.fps) + ",\n";
    // Text, so that the beat comes back to the last bit.
    text += "  \"from_beat\" : " + quoted(beat) + ",\n";
    text += "  \"first_frame\" : " + number(m.firstFrame) + ",\n";
    text += "  \"frame_count\" : " + number(m.frameCount) + ",\n";
    text += "  \"total_frames\" : " + number(m.totalFrames) + ",\n";
    text += "  \"name_digits\" : " + std::to_string(m.nameDigits) + ",\n";
    text += "  \"gl_renderer\" : " + quoted(m.glRenderer) + ",\n";
    // The last field has no comma after it, so a new one belongs above this line. parseManifest
    // looks fields up by key and requires each of them, so their order is free, but a note without
    // a newly required key would be refused.
    text += "  \"start_date\" : " + quoted(m.startDate) + "\n";
    return text + "}\n";
}

ChunkManifest parseManifest(std::string_view text) {
    std::vector<std::string> messages;
    const JsonValue document = JsonValue::parse(text, &messages);
    // A single parser message refuses the note, even if a value was built.
    if (!messages.empty()) throw std::runtime_error(messages.front());
    if (document.kind() != JsonValue::Kind::Object) throw std::runtime_error("not a JSON object");
    ChunkManifest m;
    m.toolVersion = field(document, "tool_version", JsonValue::Kind::String).toText();
    m.projectDigest = field(document, "project_digest", JsonValue::Kind::String).toText();
    m.width = static_cast<int>(wholeNumber(document, "width", 1, 1 << 20));
    m.height = static_cast<int>(wholeNumber(document, "height", 1, 1 << 20));
    m.fps = static_cast<int>(wholeNumber(document, "fps", 1, 1 << 30));
    const std::string& beat = field(document, "from_beat", JsonValue::Kind::String).toText();
    // The whole text has to be consumed, so "12abc" and " 4" are both refused. from_chars also
    // reads "inf" and "nan", hence the check for a finite value.
    const auto [end, error] = std::from_chars(beat.data(), beat.data() + beat.size(), m.fromBeat);
    if (error != std::errc() || end != beat.data() + beat.size() || !std::isfinite(m.fromBeat))
        throw std::runtime_error("\"from_beat\" is not a beat number");
    // The bound leaves sums of two such counts far below the int64_t limit.
    constexpr int64_t most = 1'000'000'000'000;
    m.firstFrame = wholeNumber(document, "first_frame", 0, most);
    m.frameCount = wholeNumber(document, "frame_count", 1, most);
    m.totalFrames = wholeNumber(document, "total_frames", 1, most);
    m.nameDigits = static_cast<int>(wholeNumber(document, "name_digits", 5, 13));
    m.glRenderer = field(document, "gl_renderer", JsonValue::Kind::String).toText();
    m.startDate = field(document, "start_date", JsonValue::Kind::String).toText();
    // Each number may be in range while the chunk still runs too far: first frame 90 with 20
    // frames ends at 110, past a total of 100.
    if (m.endFrame() > m.totalFrames) throw std::runtime_error("its frames reach past \"total_frames\"");
    return m;
}

std::string projectDigest(std::span<const uint8_t> bytes) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const uint8_t byte : bytes) {
        // Each byte is mixed in before the multiplication, so the result depends on byte order as
        // well as content. The unsigned product wraps modulo 2^64 by definition, and empty input
        // gives the starting value.
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    char text[20];
    // Padding to 16 digits gives every digest the same length; with the terminator it needs 17 of
    // the 20 characters.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string checkChunksJoin(const std::vector<ChunkManifest>& chunks, const std::vector<std::string>& names,
                            std::vector<std::size_t>& order) {
    order.clear();
    if (chunks.empty()) return "no chunks to join";
    const ChunkManifest& first = chunks.front();
    struct Check {
        const char* what;
        bool (*same)(const ChunkManifest&, const ChunkManifest&);
    };
    // The entries are tried from the top, and the first that differs gives the message. The
    // lambdas capture nothing, which lets them convert to plain function pointers.
    const Check checks[] = {
        {"another project",
         [](const ChunkManifest& a, const ChunkManifest& b) { return a.projectDigest == b.projectDigest; }},
        {"another size",
         [](const ChunkManifest& a, const ChunkManifest& b) { return a.width == b.width && a.height == b.height; }},
        {"another frame rate", [](const ChunkManifest& a, const ChunkManifest& b) { return a.fps == b.fps; }},
        {"another start beat", [](const ChunkManifest& a, const ChunkManifest& b) { return a.fromBeat == b.fromBeat; }},
        {"a render of another length",
         [](const ChunkManifest& a, const ChunkManifest& b) { return a.totalFrames == b.totalFrames; }},
        {"another start date (SOURCE_DATE_EPOCH)",
         [](const ChunkManifest& a, const ChunkManifest& b) { return a.startDate == b.startDate; }},
        {"another tool version",
         [](const ChunkManifest& a, const ChunkManifest& b) { return a.toolVersion == b.toolVersion; }},
        {"another GL renderer",
         [](const ChunkManifest& a, const ChunkManifest& b) { return a.glRenderer == b.glRenderer; }},
    };
    // Comparing each chunk with the first is enough, as equality with it makes the rest equal to
    // each other.
    for (std::size_t i = 1; i < chunks.size(); ++i)
        for (const Check& check : checks)
            if (!check.same(first, chunks[i])) return names[i] + " is of " + check.what + " than " + names[0];

    for (std::size_t i = 0; i < chunks.size(); ++i) order.push_back(i);
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return chunks[a].firstFrame < chunks[b].firstFrame; });
    // next is the first frame not yet covered. With chunks of 0 to 99 and 150 to 199, it is 100
    // when the second is reached, so frames 100 to 149 are reported.
    int64_t next = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const ChunkManifest& chunk = chunks[order[i]];
        if (chunk.firstFrame > next) {
            const std::string name = names[order[i]];
            order.clear();
            return "frames " + std::to_string(next) + " to " + std::to_string(chunk.firstFrame - 1) +
                   " are in no chunk (one is missing before " + name + ")";
        }
        if (chunk.firstFrame < next) {
            // Not reached for the first entry, as next is then 0 and parsed first frames are not
            // negative, so i - 1 is valid. The names are copied before order is cleared because
            // the lookup goes through it. A folder given twice ends here.
            const std::string earlier = names[order[i - 1]], later = names[order[i]];
            order.clear();
            return earlier + " and " + later + " both hold frame " + std::to_string(chunk.firstFrame);
        }
        next = chunk.endFrame();
    }
    // The sweep sees gaps only before a chunk, so missing frames at the end need their own test.
    if (next < first.totalFrames) {
        order.clear();
        return "frames " + std::to_string(next) + " to " + std::to_string(first.totalFrames - 1) +
               " are in no chunk (one is missing at the end)";
    }
    return {};
}

}  // namespace velloran
