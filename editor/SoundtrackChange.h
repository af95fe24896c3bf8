#pragma once
// A soundtrack replaced in place (a ShaderToy import's Sound pass, "Render soundtrack") as one
// step of the edit history: undo gives back the soundtrack the project had, and the bytes of
// every data file that held it; redo takes the new ones again. The player follows either way,
// from the current beat.

#include <cstdint>
#include <memory>
#include <vector>

#include "project/EditHistory.h"

namespace velloran {

class Data;

// What a soundtrack change touches, taken before it happens.
struct SoundtrackState {
    std::vector<uint8_t> music;
    std::vector<std::pair<Data*, std::vector<uint8_t>>> datas;  // data files and their bytes
};

// The project's soundtrack and the data files holding the same bytes.
SoundtrackState soundtrackStateOf(const Demo& demo);

// The step from `before` to the project as it stands now; null when nothing changed.
std::unique_ptr<ProjectUndoStep> soundtrackChange(const Demo& demo, SoundtrackState before);

}  // namespace velloran
