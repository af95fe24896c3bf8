/*
 * Brings a ShaderToy JSON file into the project as one undoable step. The picker hands the chosen
 * path to importShaderToyFile, which reads, checks and builds the import before it changes the
 * project. If the file has sound and the project already has a soundtrack, the function only
 * stores the path and returns; drawSoundtrackQuestion then asks, and runs the import again from
 * the start with the answer.
 */
#include "editor/ShaderToyImportCommand.h"

#include <SDL_scancode.h>
#include <imgui.h>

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
#include "platform/Platform.h"
#include "project/Demo.h"
#include "project/ShaderToyImport.h"
#include "project/ShaderToySound.h"
#include "render/Effect.h"
#include "session/ProjectCommands.h"
#include "session/Status.h"

namespace velloran {

// Quotes the names and separates them with commas: shaders A and B give Import ShaderToy "A", "B".
std::string shaderToyImportLabel(const std::vector<ShaderToyShader>& shaders) {
    std::string names;
    for (const ShaderToyShader& shader : shaders) names += (names.empty() ? "\"" : ", \"") + shader.name + "\"";
    return "Import ShaderToy " + names;
}

// The outcome has three forms: added with a message is success, a message alone is a failure, and
// neither means the soundtrack question is pending.
ImportOutcome importShaderToyFile(EditorState& state, Demo& demo, const std::string& path, SoundtrackAnswer answer) {
    ImportOutcome outcome;
    std::vector<ShaderToyShader> shaders;
    try {
        const auto bytes = readFileIfPresent(path);
        if (!bytes) {
            outcome.message = "Cannot import " + path + ": the file cannot be read";
            return outcome;
        }
        shaders = parseShaderToyDocument(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        readShaderToyPassFiles(shaders, std::filesystem::path(path).parent_path().string());
    } catch (const LoadError& error) {
        outcome.message = "Cannot import " + path + ": " + error.what();
        return outcome;
    }
    const float endBeat = demo.tempo.endBeat > 0.0f ? demo.tempo.endBeat : 60.0f;
    // The error_code overload does not throw, so a path that cannot be examined simply counts as
    // no file.
    ShaderToyImport import = buildShaderToyImport(demo, shaders, endBeat, [](const std::string& file) {
        std::error_code error;
        return std::filesystem::is_regular_file(platform::utf8Path(file), error);
    });
    const bool hasSound = !import.soundCode.empty();
    const bool hasSoundtrack = !demo.music.data.empty();
    // Returns before the sound is rendered, since the answer decides how it is used and the second
    // run starts over.
    if (hasSound && hasSoundtrack && answer == SoundtrackAnswer::NotAsked) {
        state.picker.soundtrackQuestionFile = path;
        return outcome;
    }
    // Without an existing soundtrack the Sound pass becomes the soundtrack whatever the answer;
    // with one, it does so only on Replace.
    const SoundPassUse use =
        hasSoundtrack && answer != SoundtrackAnswer::Replace ? SoundPassUse::Sample : SoundPassUse::Soundtrack;
    const std::string soundFile = import.soundFile;
    const float bpm = demo.tempo.bpm > 0.0f ? demo.tempo.bpm : 60.0f;
    // Beats times 60 over beats per minute: 240 beats at 120 bpm last 120 seconds. The fallbacks
    // above keep the divisor positive and give 60 seconds when neither value is set.
    const double seconds = static_cast<double>(endBeat) * 60.0 / bpm;
    if (!import.soundCode.empty()) {
        if (auto problem = soundPassLengthProblem(seconds)) {
            outcome.message = "Cannot import " + path + ": the project is too long for its Sound pass: " + *problem;
            return outcome;
        }
    }
    renderShaderToySoundtrack(import, seconds);
    const bool rendered = !import.soundtrack.empty();
    for (const std::string& line : import.standIns) notice("Stand-in: %s", line.c_str());
    for (const std::string& line : import.notes) notice("%s", line.c_str());
    // The counts and flags for the message are taken now, because import is moved from below.
    const std::size_t passes = import.effects.size();
    const std::size_t standIns = import.standIns.size();
    const bool secondsClock = !import.effects.empty() && import.effects.front()->timeInSeconds;
    const std::string clockNote = secondsClock ? shaderToyClockNote(demo.tempo.bpm) : std::string();
    // The soundtrack the import replaces comes back with its undo.
    SoundtrackState previous = soundtrackStateOf(demo);
    // The gesture joins the added passes and the soundtrack step under one label. The failure
    // returns all lie above, so it is not left open.
    state.history.beginGesture(shaderToyImportLabel(shaders));
    addShaderToyImport(demo, std::move(import), use);
    if (auto step = soundtrackChange(demo, std::move(previous))) {
        state.history.record(demo, "Import ShaderToy JSON", std::move(step));
        playReplacedSoundtrack(demo);
    }
    state.history.endGesture(demo);
    outcome.added = true;
    outcome.message = "Imported " + path + ": " + std::to_string(passes) + " passes";
    if (standIns > 0)
        outcome.message += ", " + std::to_string(standIns) + " stand-ins for missing media (see Messages)";
    if (secondsClock) outcome.message += "; " + clockNote;
    if (rendered && use == SoundPassUse::Sample)
        outcome.message += "; the soundtrack stays, the Sound pass is the sample " + soundFile;
    else if (rendered && hasSoundtrack)
        outcome.message += "; the Sound pass is the soundtrack now, saved as " + soundtrackFileName(demo.music.data) +
                           " (the previous soundtrack's file stays as it is)";
    return outcome;
}

namespace {

// An empty message means the question is still to be asked, so the status line is left alone.
void reportImport(const ImportOutcome& outcome) {
    if (outcome.message.empty()) return;
    setStatus(outcome.message, outcome.added ? MessageSeverity::Info : MessageSeverity::Error, MessageSource::Import);
}

// The question at the editor's root: Keep (the default, also Enter), Replace, or Cancel
// (also Escape) for no import at all.
void drawSoundtrackQuestion(EditorState& state, Demo& demo) {
    std::string& file = state.picker.soundtrackQuestionFile;
    if (file.empty()) return;
    // The stored path, not the popup, says whether the question is open; as long as it is set, a
    // popup that got closed is opened again.
    if (!ImGui::IsPopupOpen(SoundtrackQuestionTitle)) ImGui::OpenPopup(SoundtrackQuestionTitle);
    if (!ImGui::BeginPopupModal(SoundtrackQuestionTitle, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    ImGui::Text("%s has a Sound pass, and the project has a soundtrack.", file.c_str());
    ImGui::TextUnformatted("Kept, the soundtrack stays and the Sound pass joins the project as a sample.");
    SoundtrackAnswer answer = SoundtrackAnswer::NotAsked;
    bool cancelled = false;
    if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
    if (ImGui::Button(KeepSoundtrackLabel) || ImGui::IsKeyPressed(SDL_SCANCODE_RETURN, false))
        answer = SoundtrackAnswer::Keep;
    ImGui::SameLine();
    if (ImGui::Button(ReplaceSoundtrackLabel)) answer = SoundtrackAnswer::Replace;
    ImGui::SameLine();
    if (ImGui::Button("Cancel") || ImGui::IsKeyPressed(SDL_SCANCODE_ESCAPE, false)) cancelled = true;
    if (answer != SoundtrackAnswer::NotAsked || cancelled) {
        // The path is taken out first because file refers into the state. A moved-from string has
        // no guaranteed content, so clear() is what makes sure the question does not return.
        const std::string path = std::move(file);
        file.clear();
        ImGui::CloseCurrentPopup();
        if (!cancelled) reportImport(importShaderToyFile(state, demo, path, answer));
    }
    ImGui::EndPopup();
}

}  // namespace

void drawShaderToyImportPicker(EditorState& state, Demo& demo) {
    static constexpr std::array<std::string_view, 2> Extensions{"json", "JSON"};
    const std::string path = chooseResourceFile(state.picker, ShaderToyPickerTitle, ResourceFolder, Extensions);
    // An empty path means no file was chosen in this frame.
    if (!path.empty()) reportImport(importShaderToyFile(state, demo, path));
    // Drawn after the import, so a question raised by it can appear in the same frame.
    drawSoundtrackQuestion(state, demo);
}

}  // namespace velloran
