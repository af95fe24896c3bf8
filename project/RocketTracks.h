#pragma once
// The sync tracker's tracks inside a project. They are the variables of one event, "Rocket
// tracks": an effect event with no effect, so it draws nothing, and its variables are curves
// like any other, with the Event Manager's plot, waveform, snapping, CSV and undo. Each track
// is a PerKey list (every point its own interpolation); a point at beat b relative to the
// event is the key on row round(b x rows per beat).
//
// Also here: the tracks as the tracker's files see them (player track files, the ".rocket"
// document), and a tracker's keys turned into control points of any event variable.

#include <memory>
#include <string>
#include <vector>

#include "persistence/RocketFiles.h"
#include "project/EditHistory.h"

namespace velloran {

class Demo;
class Event;
struct ControlPointList;

inline constexpr const char* RocketTracksEventName = "Rocket tracks";

// The tracks event, or null.
Event* findRocketTracks(Demo& demo);
// The tracks event, added (through the project edits) when missing: it starts at beat 0 and
// spans the project's events, 64 beats at least.
Event& rocketTracks(Demo& demo);
// The track `name`, created empty (PerKey) when missing; the event too.
ControlPointList& ensureRocketTrack(Demo& demo, const std::string& name);

// The keys a list stands for, by row: a point off the row grid goes to the nearest row, of two
// points on one row the later in beat order counts, and a point before row 0 is left out (the
// protocol's rows are unsigned). Lists of other modes map their mode onto every key.
std::vector<TrackKey> keysOfList(const ControlPointList& list, int rowsPerBeat);
// Replaces the list's points with the keys, as a PerKey list, `originBeat` being the event's start.
void setListKeys(ControlPointList& list, const std::vector<TrackKey>& keys, int rowsPerBeat, float originBeat = 0.0f);

// Every track of the project, in the event's (byte-wise) order of names.
std::vector<NamedTrack> projectTracks(Demo& demo, int rowsPerBeat);

// Writes "<folder>/<base>_<name>.track" for each track, folders made as names ask. Names that
// would leave the folder are refused. Returns one line per problem; empty when all was written.
std::vector<std::string> exportTrackFiles(Demo& demo, const std::string& folder, const std::string& base,
                                          int rowsPerBeat, int* written = nullptr);

// The project's tracks as the tracker's editor document.
RocketDocument rocketDocumentOf(Demo& demo, int rowsPerBeat);
// The document's tracks become tracks of the project (a track of the same name is replaced;
// others stay). Returns the undo step of the variables; the event's creation, when it was
// missing, went through the project edits before.
std::unique_ptr<ProjectUndoStep> importRocketDocument(Demo& demo, const RocketDocument& document, int rowsPerBeat);

// Several steps as one (undone last first).
class StepList final : public ProjectUndoStep {
public:
    void add(std::unique_ptr<ProjectUndoStep> step) { steps_.push_back(std::move(step)); }
    bool empty() const { return steps_.empty(); }
    void undo(Demo& demo) override;
    void redo(Demo& demo) override;
    std::size_t heldBytes() const override;

private:
    std::vector<std::unique_ptr<ProjectUndoStep>> steps_;
};

}  // namespace velloran
