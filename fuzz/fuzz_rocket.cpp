// Any bytes as what a sync tracker peer sends: the first byte picks the reader, the second how
// the rest is cut into reads.
//   0, 1  a stream from a demo or from an editor, received in pieces: every piece is kept and
//         read again, messages must come out the same as from the whole stream at once, and an
//         editor's keys are applied to a track and evaluated at the rows it names;
//   2     a player track file: what reads must write back to the same bytes;
//   3     an editor's ".rocket" document: what reads must write and read back the same.
// Refusals are LoadErrors (or an Invalid message), never a crash or a read outside the input.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "persistence/LoadError.h"
#include "persistence/RocketFiles.h"
#include "session/RocketProtocol.h"

using namespace velloran;

namespace {

bool sameMessage(const rocket::Message& a, const rocket::Message& b) {
    return a.command == b.command && a.track == b.track && a.row == b.row &&
           std::memcmp(&a.value, &b.value, sizeof a.value) == 0 && a.interpolation == b.interpolation &&
           a.paused == b.paused && a.name == b.name;
}

struct Outcome {
    std::vector<rocket::Message> messages;
    bool invalid = false;
};

// Reads a stream the way a connection does: bytes are appended as they come and the front is
// parsed until it needs more; an invalid message ends the connection.
Outcome readStream(bool fromDemo, std::span<const uint8_t> bytes, std::size_t piece) {
    Outcome outcome;
    std::vector<uint8_t> pending;
    std::size_t offset = 0;
    while (offset < bytes.size() && !outcome.invalid) {
        const std::size_t n = std::min(piece, bytes.size() - offset);
        pending.insert(pending.end(), bytes.begin() + offset, bytes.begin() + offset + n);
        offset += n;
        while (!pending.empty()) {
            const rocket::Parsed parsed = fromDemo ? rocket::parseFromDemo(pending) : rocket::parseFromEditor(pending);
            if (parsed.kind == rocket::Parsed::Kind::NeedMore) break;
            if (parsed.kind == rocket::Parsed::Kind::Invalid) {
                if (parsed.problem.empty()) std::abort();
                outcome.invalid = true;
                break;
            }
            if (parsed.used == 0 || parsed.used > pending.size()) std::abort();
            if (parsed.kind == rocket::Parsed::Kind::Message) outcome.messages.push_back(parsed.message);
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(parsed.used));
        }
    }
    return outcome;
}

void stream(bool fromDemo, std::span<const uint8_t> bytes, std::size_t piece) {
    const Outcome whole = readStream(fromDemo, bytes, bytes.size() + 1);
    const Outcome split = readStream(fromDemo, bytes, piece);
    if (whole.invalid != split.invalid || whole.messages.size() != split.messages.size()) std::abort();
    for (std::size_t i = 0; i < whole.messages.size(); ++i)
        if (!sameMessage(whole.messages[i], split.messages[i])) std::abort();
    if (fromDemo) return;
    rocket::TrackKeys keys;
    for (const rocket::Message& m : whole.messages) {
        const auto row = static_cast<int32_t>(m.row);
        if (m.command == rocket::SetKey) keys.set(TrackKey{row, m.value, m.interpolation});
        else if (m.command == rocket::DeleteKey) keys.remove(row);
        else if (m.command == rocket::SetRow) {
            bool finite = true;
            for (const TrackKey& key : keys.keys()) finite = finite && std::isfinite(key.value);
            for (const double at : {static_cast<double>(row), row + 0.5}) {
                const double value = keys.valueAt(at);
                if (finite && std::isnan(value)) std::abort();
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t reader = data[0] % 4;
    const std::size_t piece = data[1] % 16 + 1;
    const std::span<const uint8_t> rest(data + 2, size - 2);
    switch (reader) {
        case 0: stream(true, rest, piece); break;
        case 1: stream(false, rest, piece); break;
        case 2: {
            const std::vector<uint8_t> bytes(rest.begin(), rest.end());
            try {
                const std::vector<TrackKey> keys = decodeTrackFile(bytes, "track");
                if (encodeTrackFile(keys) != bytes) std::abort();
            } catch (const LoadError&) {}
            break;
        }
        case 3: {
            const std::string text(rest.begin(), rest.end());
            RocketDocument document;
            try {
                document = readRocketDocument(text, "document");
            } catch (const LoadError&) {
                return 0;
            }
            const RocketDocument again = readRocketDocument(writeRocketDocument(document), "written");
            if (again.rows != document.rows || again.tracks != document.tracks || again.bookmarks != document.bookmarks)
                std::abort();
            break;
        }
    }
    return 0;
}
