/*
 * Carries out the editor's actions on Rocket sync: connection settings, bindings, tracks and their
 * keys, and file import and export. Settings and bindings are changed inside editLiveSettings, and
 * key edits inside editTrack, which compares the track before and after and records a history step
 * only for a real difference. Adding a track and importing a document record their own step
 * between beginGesture and endGesture. Keys are stored in beats, while callers speak in rows;
 * rowsPerBeat converts between the two.
 */
#include "editor/RocketCommands.h"

#include <algorithm>
#include <cmath>

#include "editor/LiveControlCommands.h"
#include "persistence/LoadError.h"
#include "persistence/RocketFiles.h"
#include "persistence/WholeFile.h"
#include "platform/Messages.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "project/RocketTracks.h"
#include "session/RocketSync.h"
#include "session/Status.h"
#include "timeline/Event.h"

namespace velloran {

namespace {

void report(const std::string& text, MessageSeverity severity) {
    postMessage(severity, MessageSource::Command, text);
    setStatus(text, severity);
}

// Out-of-range ports are pulled to the nearest valid one: 0 becomes 1 and 70000 becomes 65535.
int validPort(int port) { return std::clamp(port, 1, 65535); }

// Changes the track's points through `change` as one history entry; the project is marked.
template <class Change>
void editTrack(EditorState& state, Demo& demo, const std::string& track, const std::string& label, Change change) {
    // A missing track is not created; the edit is dropped. The change runs on the live list, and a
    // copy taken beforehand shows whether anything differs. A callback can therefore refuse by
    // leaving the list alone: the project is then not marked and history gets no empty step.
    ControlPointList* list = rocketTrack(demo, track);
    if (!list) return;
    const ControlPointList before = *list;
    change(*list);
    if (*list == before) return;
    markChanged(demo);
    state.history.record(demo, label, std::make_unique<ValueChange<ControlPointList>>(*list, before, *list));
}

// Row 10 at 8 rows per beat is beat 1.25. The division is done in double and narrowed once at the
// end.
float beatOfRow(int32_t row, int rowsPerBeat) { return static_cast<float>(static_cast<double>(row) / rowsPerBeat); }

// Rounds to the nearest row, because many rows have no exact float beat: row 1 at 3 rows per beat
// is stored as about 0.33333334, which times 3 is slightly more than 1. A point between rows
// belongs to the nearest one, so beat 1.3 at 8 rows per beat (10.4) counts as row 10.
bool onRow(const ControlPoint& point, int32_t row, int rowsPerBeat) {
    return std::nearbyint(static_cast<double>(point.beat) * rowsPerBeat) == row;
}

}  // namespace

// Switching on while already on keeps the current address and port. Switching off discards them,
// so the next switch on starts from default settings.
void setRocketServing(EditorState& state, Demo& demo, bool on) {
    editLiveSettings(state, demo, on ? "Serve Rocket demos" : "Stop serving Rocket demos", [&](LiveSettings& live) {
        if (on && !live.rocket.serve) live.rocket.serve = RocketServeSettings{};
        if (!on) live.rocket.serve.reset();
    });
}

void setRocketServeAddress(EditorState& state, Demo& demo, const std::string& address) {
    editLiveSettings(state, demo, "Set the Rocket address", [&](LiveSettings& live) {
        if (!live.rocket.serve) return;
        // The default address is stored as no address, the same as an empty field.
        if (address.empty() || address == DefaultOscAddress) live.rocket.serve->address.reset();
        else live.rocket.serve->address = address;
    });
}

void setRocketServePort(EditorState& state, Demo& demo, int port) {
    editLiveSettings(state, demo, "Set the Rocket port", [&](LiveSettings& live) {
        if (live.rocket.serve) live.rocket.serve->port = validPort(port);
    });
}

void setRocketConnecting(EditorState& state, Demo& demo, bool on) {
    editLiveSettings(state, demo, on ? "Connect to a Rocket editor" : "Disconnect from the Rocket editor",
                     [&](LiveSettings& live) {
                         if (on && !live.rocket.connect) live.rocket.connect = RocketConnectSettings{};
                         if (!on) live.rocket.connect.reset();
                     });
}

void setRocketConnectHost(EditorState& state, Demo& demo, const std::string& host) {
    // An emptied field keeps the previous host.
    if (host.empty()) return;
    editLiveSettings(state, demo, "Set the Rocket editor's host", [&](LiveSettings& live) {
        if (live.rocket.connect) live.rocket.connect->host = host;
    });
}

void setRocketConnectPort(EditorState& state, Demo& demo, int port) {
    editLiveSettings(state, demo, "Set the Rocket editor's port", [&](LiveSettings& live) {
        if (live.rocket.connect) live.rocket.connect->port = validPort(port);
    });
}

// Keys keep their beats when this number changes, so their rows shift: a key at beat 1.25 is row
// 10 at 8 rows per beat and row 5 at 4. The lower limit of 1 also keeps beatOfRow from dividing by
// zero.
void setRowsPerBeat(EditorState& state, Demo& demo, int rowsPerBeat) {
    editLiveSettings(state, demo, "Set the rows per beat",
                     [&](LiveSettings& live) { live.rocket.rowsPerBeat = std::clamp(rowsPerBeat, 1, MaxRowsPerBeat); });
}

// Returns false, with no history entry, when a part is empty or an equal binding exists. One
// variable may still be bound to a second track, as that makes a different binding.
bool addRocketBinding(EditorState& state, Demo& demo, const RocketBinding& binding) {
    if (binding.event.empty() || binding.variable.empty() || binding.track.empty()) return false;
    const auto& bindings = demo.live.rocket.bindings;
    if (std::find(bindings.begin(), bindings.end(), binding) != bindings.end()) return false;
    editLiveSettings(state, demo, "Bind " + binding.event + "." + binding.variable + " to track " + binding.track,
                     [&](LiveSettings& live) { live.rocket.bindings.push_back(binding); });
    return true;
}

void removeRocketBinding(EditorState& state, Demo& demo, std::size_t index) {
    if (index >= demo.live.rocket.bindings.size()) return;
    // The label is built before the edit runs, while the index still names the binding being
    // removed.
    editLiveSettings(state, demo, "Remove the binding to track " + demo.live.rocket.bindings[index].track,
                     [&](LiveSettings& live) {
                         live.rocket.bindings.erase(live.rocket.bindings.begin() + static_cast<std::ptrdiff_t>(index));
                     });
}

// A pure lookup: null when the project has no Rocket tracks event or the event has no such track.
// Nothing is created, unlike in addRocketTrack.
ControlPointList* rocketTrack(Demo& demo, const std::string& name) {
    Event* event = findRocketTracks(demo);
    return event ? event->findVariable(name) : nullptr;
}

// Overwrites the key on that row or adds one. Negative rows, non-finite values and unknown
// interpolation numbers are ignored. Points that carry text are passed over, so a key can be added
// beside one. An existing key keeps its exact beat, even if that lies slightly off the row.
void setTrackKey(EditorState& state, Demo& demo, const std::string& track, int32_t row, float value,
                 uint8_t interpolation) {
    if (row < 0 || !std::isfinite(value) || interpolation >= RocketInterpolationCount) return;
    const int rows = demo.live.rocket.rowsPerBeat;
    editTrack(state, demo, track, "Set key at row " + std::to_string(row), [&](ControlPointList& list) {
        auto at = std::find_if(list.points.begin(), list.points.end(),
                               [&](const ControlPoint& p) { return p.text.empty() && onRow(p, row, rows); });
        if (at == list.points.end()) {
            ControlPoint point;
            point.beat = beatOfRow(row, rows);
            list.points.push_back(point);
            // Taken afresh from the list, because push_back may have moved the points and left the
            // old iterator invalid.
            at = list.points.end() - 1;
        }
        at->value = value;
        at->interpolation = interpolation;
        // Sorting comes last, since it moves points and the iterator would then refer to a
        // different key. Being stable, it keeps points on the same beat in their existing order.
        std::stable_sort(list.points.begin(), list.points.end(),
                         [](const ControlPoint& a, const ControlPoint& b) { return a.beat < b.beat; });
    });
}

void setTrackKeyRow(EditorState& state, Demo& demo, const std::string& track, std::size_t point, int32_t row) {
    if (row < 0) return;
    const int rows = demo.live.rocket.rowsPerBeat;
    editTrack(state, demo, track, "Move key to row " + std::to_string(row), [&](ControlPointList& list) {
        if (point >= list.points.size()) return;
        // A key moved onto another one replaces it, as on the tracker's grid.
        ControlPoint moved = list.points[point];
        // The copy keeps the key's value and interpolation. It is taken out of the list before the
        // target row is cleared and put back afterwards, so the clearing cannot remove the key
        // itself. With keys on rows 0, 8 and 16, moving the first to row 8 leaves keys on 8 and
        // 16, the one on 8 with the first key's value. Points with text on the target row stay.
        moved.beat = beatOfRow(row, rows);
        list.points.erase(list.points.begin() + static_cast<std::ptrdiff_t>(point));
        std::erase_if(list.points, [&](const ControlPoint& p) { return p.text.empty() && onRow(p, row, rows); });
        list.points.push_back(moved);
        std::stable_sort(list.points.begin(), list.points.end(),
                         [](const ControlPoint& a, const ControlPoint& b) { return a.beat < b.beat; });
    });
}

// An index past the end leaves the list as it was, so editTrack records nothing.
void deleteTrackKey(EditorState& state, Demo& demo, const std::string& track, std::size_t point) {
    editTrack(state, demo, track, "Delete key", [&](ControlPointList& list) {
        if (point < list.points.size()) list.points.erase(list.points.begin() + static_cast<std::ptrdiff_t>(point));
    });
}

bool addRocketTrack(EditorState& state, Demo& demo, const std::string& name) {
    if (name.empty() || rocketTrack(demo, name)) return false;
    state.history.beginGesture();
    Event& event = rocketTracks(demo);
    // Copied before the track is added, so the step holds the state without it. The whole map is
    // recorded and not a single list, because the edit adds an entry to the map.
    const auto before = event.controlPoints;
    ensureRocketTrack(demo, name);
    state.history.record(demo, "Add track " + name,
                         std::make_unique<ValueChange<std::map<std::string, ControlPointList>>>(
                             event.controlPoints, before, event.controlPoints));
    state.history.endGesture(demo);
    return true;
}

// One failing file does not hide the others: each problem goes to the message log, and the summary
// gives both counts. The return value is the number of files written, so a result above zero does
// not mean that all succeeded.
int exportRocketTrackFiles(Demo& demo, const std::string& folder, const std::string& base) {
    int written = 0;
    const std::vector<std::string> problems =
        exportTrackFiles(demo, folder, base, demo.live.rocket.rowsPerBeat, &written);
    for (const std::string& problem : problems) postMessage(MessageSeverity::Error, MessageSource::Save, problem);
    if (problems.empty())
        report("Exported " + std::to_string(written) + " track files to " + folder, MessageSeverity::Info);
    else
        report("Exported " + std::to_string(written) + " track files; " + std::to_string(problems.size()) +
                   " failed (see Messages)",
               MessageSeverity::Error);
    return written;
}

// The file is read and parsed in full before the project is touched, so a missing or malformed
// file is reported and leaves the tracks as they were. The import itself then goes into history as
// one step.
bool importRocketFile(EditorState& state, Demo& demo, const std::string& path) {
    RocketDocument document;
    try {
        const auto bytes = readFileIfPresent(path);
        if (!bytes) {
            report("Cannot open " + path, MessageSeverity::Error);
            return false;
        }
        document =
            readRocketDocument(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), path);
    } catch (const LoadError& error) {
        report(error.what(), MessageSeverity::Error);
        return false;
    }
    state.history.beginGesture();
    auto step = importRocketDocument(demo, document, demo.live.rocket.rowsPerBeat);
    state.history.record(demo, "Import " + path, std::move(step));
    state.history.endGesture(demo);
    report("Imported " + std::to_string(document.tracks.size()) + " tracks from " + path, MessageSeverity::Info);
    return true;
}

bool exportRocketFile(Demo& demo, const std::string& path) {
    // The whole document is composed in memory first, so the file is written in a single call.
    const std::string text = writeRocketDocument(rocketDocumentOf(demo, demo.live.rocket.rowsPerBeat));
    if (!writeWholeFile(path, text)) {
        report("Cannot write " + path, MessageSeverity::Error);
        return false;
    }
    report("Exported the tracks to " + path, MessageSeverity::Info);
    return true;
}

// Moves a pending edit from the sync client into the history, where it can be treated like the
// editor's own steps. When takeEdit has nothing to give, no step is recorded.
void recordRocketEdits(EditorState& state, Demo& demo, RocketSync& sync) {
    if (auto step = sync.client().takeEdit())
        state.history.record(demo, "Save the Rocket editor's tracks", std::move(step));
}

}  // namespace velloran
