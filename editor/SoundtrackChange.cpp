/*
 * Captures the soundtrack around a replacement and packs both sides into an undo step. The caller
 * takes soundtrackStateOf first, changes the project, then hands that state to soundtrackChange,
 * which reads the new bytes from the same data files. Undo and redo share one routine and differ
 * only in the state they write.
 */
#include "editor/SoundtrackChange.h"

#include <utility>

#include "persistence/Data.h"
#include "project/Demo.h"
#include "session/ProjectCommands.h"

namespace velloran {

namespace {

class SoundtrackStep final : public ProjectUndoStep {
public:
    SoundtrackStep(SoundtrackState before, SoundtrackState after)
        : before_(std::move(before)), after_(std::move(after)) {}
    void undo(Demo& demo) override { apply(demo, before_); }
    void redo(Demo& demo) override { apply(demo, after_); }
    std::size_t heldBytes() const override { return bytesOf(before_) + bytesOf(after_); }

private:
    static std::size_t bytesOf(const SoundtrackState& state) {
        std::size_t bytes = state.music.size();
        for (const auto& [data, held] : state.datas) bytes += held.size();
        return bytes;
    }
    static void apply(Demo& demo, const SoundtrackState& state) {
        demo.music = ByteBuffer(state.music);
        // The step keeps plain pointers and does not own the data files, so they must still exist
        // at the same addresses whenever it runs.
        for (const auto& [data, held] : state.datas) data->buffer = ByteBuffer(held);
        markChanged(demo);
        playReplacedSoundtrack(demo);
    }
    SoundtrackState before_;
    SoundtrackState after_;
};

}  // namespace

SoundtrackState soundtrackStateOf(const Demo& demo) {
    SoundtrackState state;
    state.music = demo.music.data;
    // With no soundtrack nothing is collected; otherwise each empty data file would count as
    // holding it.
    for (const auto& data : demo.datas)
        if (data && !state.music.empty() && data->buffer.data == state.music)
            state.datas.emplace_back(data.get(), data->buffer.data);
    return state;
}

std::unique_ptr<ProjectUndoStep> soundtrackChange(const Demo& demo, SoundtrackState before) {
    // The bytes decide: a replacement by an identical soundtrack gives no step.
    if (before.music == demo.music.data) return nullptr;
    SoundtrackState after;
    after.music = demo.music.data;
    // The files that held the old soundtrack, with what they hold now.
    for (const auto& [data, held] : before.datas) after.datas.emplace_back(data, data->buffer.data);
    return std::make_unique<SoundtrackStep>(std::move(before), std::move(after));
}

}  // namespace velloran
