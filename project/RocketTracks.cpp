/*
 * Converts between the curves of one event's variables and tracker keys on whole rows. Going out,
 * projectTracks passes the event's lists through keysOfList, and both the track file export and
 * the document build on its result; coming in, importRocketDocument writes keys back with
 * setListKeys. Exporting only looks the event up, while importing creates it when it is missing.
 * The same rowsPerBeat must be used both ways, or keys land on other beats.
 */
#include "project/RocketTracks.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "persistence/WholeFile.h"
#include "platform/Platform.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "timeline/Event.h"

namespace velloran {

namespace {

// PerKey would fall to Step here, so keysOfList handles that mode itself and asks only for the
// others.
uint8_t interpolationOfMode(InterpolationMode mode) {
    switch (mode) {
        case InterpolationMode::Linear: return RocketLinear;
        case InterpolationMode::Smooth: return RocketSmooth;
        default: return RocketStep;
    }
}

// Events ending at beats 40 and 100 give 100; with only the first, the floor of 64 holds.
float tracksEventEnd(const Demo& demo) {
    float end = 64.0f;
    for (const auto& event : demo.events) end = std::max(end, event->endBeat);
    return end;
}

}  // namespace

// Goes by the exact name alone; of two events with that name, the first in the list is used.
Event* findRocketTracks(Demo& demo) {
    for (const auto& event : demo.events)
        if (event->name == RocketTracksEventName) return event.get();
    return nullptr;
}

Event& rocketTracks(Demo& demo) {
    if (Event* found = findRocketTracks(demo)) return *found;
    return *addObject(demo, std::make_unique<Event>(RocketTracksEventName, static_cast<Effect*>(nullptr), 0.0f,
                                                    tracksEventEnd(demo)));
}

ControlPointList& ensureRocketTrack(Demo& demo, const std::string& name) {
    Event& event = rocketTracks(demo);
    // An existing track is returned as it is: its mode stays and the project is not marked as
    // changed.
    if (ControlPointList* found = event.findVariable(name)) return *found;
    ControlPointList& list = event.variable(name);
    list.mode = InterpolationMode::PerKey;
    markChanged(demo);
    return list;
}

std::vector<TrackKey> keysOfList(const ControlPointList& list, int rowsPerBeat) {
    std::vector<const ControlPoint*> points;
    points.reserve(list.points.size());
    // Points that carry text are no numeric keys. A beat that is not finite must go before the
    // sort, since a NaN would break the ordering the comparison has to give.
    for (const ControlPoint& point : list.points)
        if (point.text.empty() && std::isfinite(point.beat)) points.push_back(&point);
    // Stable, so points on the same beat keep their list order and the later one wins below.
    std::stable_sort(points.begin(), points.end(),
                     [](const ControlPoint* a, const ControlPoint* b) { return a->beat < b->beat; });
    std::vector<TrackKey> keys;
    keys.reserve(points.size());
    for (const ControlPoint* point : points) {
        // With the default rounding mode a half goes to the even row: at 8 rows per beat, beat
        // 0.3125 is 2.5 and becomes row 2, while 0.4375 is 3.5 and becomes row 4.
        const double row = std::nearbyint(static_cast<double>(point->beat) * rowsPerBeat);
        // The range is tested before the cast, because converting a double that does not fit
        // int32_t is undefined.
        if (row < 0.0 || row > 2147483647.0) continue;
        const TrackKey key{
            static_cast<int32_t>(row), point->value,
            list.mode == InterpolationMode::PerKey ? point->interpolation : interpolationOfMode(list.mode)};
        // The points are sorted, so only the last key can share this row. At 8 rows per beat,
        // beats 1.0 and 1.05 both give row 8 and the second replaces the first.
        if (!keys.empty() && keys.back().row == key.row) keys.back() = key;
        else keys.push_back(key);
    }
    return keys;
}

void setListKeys(ControlPointList& list, const std::vector<TrackKey>& keys, int rowsPerBeat, float originBeat) {
    list.mode = InterpolationMode::PerKey;
    list.repeat = false;
    list.points.clear();
    list.points.reserve(keys.size());
    for (const TrackKey& key : keys) {
        ControlPoint point;
        // Row 12 at 8 rows per beat is beat 1.5; with an origin of 1.0 the point is stored at 0.5.
        // rowsPerBeat must not be zero.
        point.beat = static_cast<float>(static_cast<double>(key.row) / rowsPerBeat) - originBeat;
        point.value = key.value;
        point.interpolation = key.interpolation;
        list.points.push_back(std::move(point));
    }
}

std::vector<NamedTrack> projectTracks(Demo& demo, int rowsPerBeat) {
    std::vector<NamedTrack> tracks;
    if (Event* event = findRocketTracks(demo))
        for (const auto& [name, list] : event->controlPoints)
            tracks.push_back(NamedTrack{name, keysOfList(list, rowsPerBeat)});
    return tracks;
}

std::vector<std::string> exportTrackFiles(Demo& demo, const std::string& folder, const std::string& base,
                                          int rowsPerBeat, int* written) {
    std::vector<std::string> problems;
    int count = 0;
    const std::string root = folder.empty() ? std::string(".") : folder;
    for (const NamedTrack& track : projectTracks(demo, rowsPerBeat)) {
        const std::string relative = trackFileName(base, track.name);
        // Tested before any folder is made or file opened. A refused or failed track is noted and
        // the loop goes on with the next.
        if (!staysInsideFolder(relative)) {
            problems.push_back("track \"" + track.name + "\": its file name " + relative + " would leave " + root);
            continue;
        }
        const std::string path = root + "/" + relative;
        const std::size_t slash = path.rfind('/');
        // A last slash at root.size() is the one that joins root and name, so there is no folder
        // to make. For root "out" and "a/b.track" the loop makes "out/a".
        if (slash != std::string::npos && slash > root.size()) {
            // Each folder a '/' in the name makes, outermost first.
            for (std::size_t at = root.size() + 1; at <= slash; ++at)
                if (path[at] == '/') platform::ensureDirectory(path.substr(0, at));
        }
        if (!writeWholeFile(path, encodeTrackFile(track.keys))) {
            problems.push_back(path + ": could not be written");
            continue;
        }
        ++count;
    }
    if (written) *written = count;
    return problems;
}

RocketDocument rocketDocumentOf(Demo& demo, int rowsPerBeat) {
    RocketDocument document;
    document.tracks = projectTracks(demo, rowsPerBeat);
    int32_t last = 0;
    for (const NamedTrack& track : document.tracks)
        if (!track.keys.empty()) last = std::max(last, track.keys.back().row);
    // The tracker's editor bounds its cursor by the rows; keep every key reachable.
    document.rows = std::max(128, last + 1);
    return document;
}

std::unique_ptr<ProjectUndoStep> importRocketDocument(Demo& demo, const RocketDocument& document, int rowsPerBeat) {
    Event& event = rocketTracks(demo);
    // Copied before any list is written, and as a whole map, so the undo step also covers
    // variables the import adds.
    const auto before = event.controlPoints;
    for (const NamedTrack& track : document.tracks) setListKeys(event.variable(track.name), track.keys, rowsPerBeat);
    markChanged(demo);
    return std::make_unique<ValueChange<std::map<std::string, ControlPointList>>>(event.controlPoints, before,
                                                                                  event.controlPoints);
}

// Backwards, because a later step may rest on the state an earlier one left; redo therefore runs
// forwards.
void StepList::undo(Demo& demo) {
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) (*it)->undo(demo);
}

void StepList::redo(Demo& demo) {
    for (auto& step : steps_) step->redo(demo);
}

std::size_t StepList::heldBytes() const {
    std::size_t bytes = 0;
    for (const auto& step : steps_) bytes += step->heldBytes();
    return bytes;
}

}  // namespace velloran
