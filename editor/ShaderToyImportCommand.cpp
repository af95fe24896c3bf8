#include "editor/ShaderToyImportCommand.h"

#include <array>
#include <filesystem>
#include <string_view>

#include "editor/EditorState.h"
#include "editor/ResourceListing.h"
#include "editor/ResourcePicker.h"
#include "editor/SoundtrackChange.h"
#include "persistence/LoadError.h"
#include "persistence/ShaderToyDocument.h"
#include "persistence/WholeFile.h"
#include "platform/Diagnostics.h"
#include "project/Demo.h"
#include "project/ShaderToyImport.h"
#include "project/ShaderToySound.h"
#include "session/ProjectCommands.h"
#include "session/Status.h"

namespace velloran {

ImportOutcome importShaderToyFile(EditorState& state, Demo& demo, const std::string& path) {
    ImportOutcome outcome;
    std::vector<ShaderToyShader> shaders;
    try {
        const auto bytes = readFileIfPresent(path);
        if (!bytes) {
            outcome.message = "Cannot import " + path + ": the file cannot be read";
            return outcome;
        }
        shaders = parseShaderToyDocument(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    } catch (const LoadError& error) {
        outcome.message = "Cannot import " + path + ": " + error.what();
        return outcome;
    }
    const float endBeat = demo.tempo.endBeat > 0.0f ? demo.tempo.endBeat : 60.0f;
    ShaderToyImport import = buildShaderToyImport(demo, shaders, endBeat, [](const std::string& file) {
        std::error_code error;
        return std::filesystem::is_regular_file(file, error);
    });
    const float bpm = demo.tempo.bpm > 0.0f ? demo.tempo.bpm : 60.0f;
    const double seconds = static_cast<double>(endBeat) * 60.0 / bpm;
    if (!import.soundCode.empty()) {
        if (auto problem = soundPassLengthProblem(seconds)) {
            outcome.message = "Cannot import " + path + ": the project is too long for its Sound pass: " + *problem;
            return outcome;
        }
    }
    renderShaderToySoundtrack(import, seconds);
    for (const std::string& line : import.standIns) notice("Stand-in: %s", line.c_str());
    for (const std::string& line : import.notes) notice("%s", line.c_str());
    const std::size_t passes = import.effects.size();
    const std::size_t standIns = import.standIns.size();
    // The soundtrack the import replaces comes back with its undo.
    SoundtrackState previous = soundtrackStateOf(demo);
    state.history.beginGesture();
    addShaderToyImport(demo, std::move(import));
    if (auto step = soundtrackChange(demo, std::move(previous))) {
        state.history.record(demo, "Import ShaderToy JSON", std::move(step));
        playReplacedSoundtrack(demo);
    }
    state.history.endGesture(demo);
    outcome.added = true;
    outcome.message = "Imported " + path + ": " + std::to_string(passes) + " passes";
    if (standIns > 0) outcome.message += ", " + std::to_string(standIns) + " stand-ins for missing media (see Messages)";
    return outcome;
}

void drawShaderToyImportPicker(EditorState& state, Demo& demo) {
    static constexpr std::array<std::string_view, 2> Extensions{"json", "JSON"};
    const std::string path = chooseResourceFile(state.managers, ShaderToyPickerTitle, ResourceFolder, Extensions);
    if (path.empty()) return;
    const ImportOutcome outcome = importShaderToyFile(state, demo, path);
    setStatus(outcome.message, outcome.added ? MessageSeverity::Info : MessageSeverity::Error, MessageSource::Import);
}

}  // namespace velloran
