/*
 * Builds a plain report from a loaded Demo and then turns that report into text. inspectProject
 * copies collection sizes and tempo, then gathers problems in one list: those the Demo already
 * carries, its missing files, and what the three inspect helpers find while walking effects,
 * events and resources. The helpers only append, so the order of the calls is the order of the
 * printed problems. The report holds its own strings and numbers, and formatReport needs nothing
 * else.
 */
#include "project/ProjectInspection.h"

#include <cstdio>

#include "audio/AudioSample.h"
#include "persistence/Data.h"
#include "persistence/MissingFiles.h"
#include "project/Demo.h"
#include "project/FrameHistory.h"
#include "render/Effect.h"
#include "render/Font.h"
#include "render/FontTexture.h"
#include "render/Model.h"
#include "render/Scene.h"
#include "render/ShaderProgram.h"
#include "render/Texture.h"
#include "timeline/Event.h"
#include "timeline/EventGroup.h"

namespace velloran {

namespace {

// A null entry is a reference that found no object. The number in the message is its position
// counted from 0, so a null second texture of effect "x" gives: effect "x": texture 1 matches
// nothing.
template <class T>
void countMissing(const std::vector<T*>& references, const std::string& owner, const char* what,
                  std::vector<std::string>& problems) {
    for (size_t i = 0; i < references.size(); ++i) {
        if (!references[i]) problems.push_back(owner + ": " + what + " " + std::to_string(i) + " matches nothing");
    }
}

// A program loaded data-only was never compiled; that is no failure to report.
bool buildFailed(const ShaderProgram& program) { return program.wasBuilt() && !program.isLinked(); }

void inspectEffects(const Demo& demo, std::vector<std::string>& problems) {
    for (const auto& effect : demo.effects) {
        const std::string owner = "effect \"" + effect->name + "\"";
        // The null test has to come first, because buildFailed dereferences the program.
        if (!effect->program) problems.push_back(owner + " has no shader program");
        else if (buildFailed(*effect->program)) problems.push_back(owner + ": its shader program does not build");
        countMissing(effect->textures, owner, "texture", problems);
        countMissing(effect->inputEffects, owner, "input effect", problems);
        countMissing(effect->fontTextures, owner, "font texture", problems);
    }
}

void inspectEvents(const Demo& demo, std::vector<std::string>& problems) {
    for (const auto& event : demo.events) {
        const std::string owner = "event \"" + event->name + "\"";
        switch (event->type) {
            case EventType::Effect:
                if (!event->effect) problems.push_back(owner + " has no effect");
                break;
            case EventType::AudioSample:
                if (!event->audioSample) problems.push_back(owner + " has no audio sample");
                break;
            case EventType::Group:
                if (!event->group) problems.push_back(owner + " has no event group");
                break;
            // A value outside the three known types has no name to print, so its number is
            // reported.
            default:
                problems.push_back(owner + " has the unknown type " +
                                   std::to_string(static_cast<uint32_t>(event->type)));
        }
    }
}

void inspectResources(const Demo& demo, std::vector<std::string>& problems) {
    for (const auto& fontTexture : demo.fontTextures) {
        if (!fontTexture->font) problems.push_back("font texture \"" + fontTexture->name + "\" has no font");
    }
    for (const auto& scene : demo.scenes) {
        // Only a root node without a model is reported; a scene with no root node at all passes
        // silently.
        if (scene->root_node && !scene->root_node->model) {
            problems.push_back("scene \"" + scene->name + "\" shows no model");
        }
    }
    // Catches failed programs that no effect uses. One that an effect does use is named twice,
    // there by effect and here by fragment file.
    for (const auto& program : demo.shaders) {
        if (buildFailed(*program)) problems.push_back("shader \"" + program->fragmentFilename + "\" does not build");
    }
}

}  // namespace

ProjectReport inspectProject(const Demo& demo) {
    ProjectReport report;
    // The order of this list is the order of the lines formatReport prints, and the keys are the
    // exact words a script reads.
    report.counts = {{"events", demo.events.size()},
                     {"effects", demo.effects.size()},
                     {"shaders", demo.shaders.size()},
                     {"textures", demo.textures.size()},
                     {"audio_samples", demo.audioSamples.size()},
                     {"event_groups", demo.eventGroups.size()},
                     {"fonts", demo.fonts.size()},
                     {"font_textures", demo.fontTextures.size()},
                     {"datas", demo.datas.size()},
                     {"models", demo.models.size()},
                     {"scenes", demo.scenes.size()}};
    report.endBeat = demo.tempo.endBeat;
    report.bpm = demo.tempo.bpm;
    report.beatOffset = demo.tempo.beatOffset;
    // This assignment replaces the whole list, so it must stay ahead of everything that appends to
    // it.
    report.problems = demo.problems;
    FrameHistory history = frameHistory(demo);
    report.historyEffects = std::move(history.effects);
    report.warmUpFromBeat = history.fromBeat;
    // Passing one path at a time makes each missing file a problem of its own, so the printed
    // count includes them singly.
    for (const std::string& path : demo.missingFiles) report.problems.push_back(describeMissingFiles({path}));
    inspectEffects(demo, report.problems);
    inspectEvents(demo, report.problems);
    inspectResources(demo, report.problems);
    return report;
}

std::string formatReport(const ProjectReport& report) {
    std::string text;
    // Holds only short, number-like lines, since snprintf cuts off whatever does not fit. Names
    // and problem texts can have any length and are appended as strings instead.
    char line[256];
    for (const auto& [key, count] : report.counts) {
        std::snprintf(line, sizeof line, "%s: %zu\n", key.c_str(), count);
        text += line;
    }
    std::snprintf(line, sizeof line, "end_beat: %f\nbpm: %f\nbeat_offset: %f\n", report.endBeat, report.bpm,
                  report.beatOffset);
    text += line;
    std::snprintf(line, sizeof line, "problems: %zu\n", report.problems.size());
    text += line;
    for (const auto& problem : report.problems) text += "problem: " + problem + "\n";
    // Without history effects there is no warm_up line at all. With them, the line gives either
    // the beat to replay from or says that none is needed.
    if (!report.historyEffects.empty()) {
        std::string names;
        // The first name gets just its opening quote and later ones a comma before it, so a and b
        // become "a", "b".
        for (const std::string& name : report.historyEffects) names += (names.empty() ? "\"" : ", \"") + name + "\"";
        if (report.warmUpFromBeat) {
            std::snprintf(line, sizeof line, "%f", *report.warmUpFromBeat);
            text += "warm_up: a render starting after beat " + std::string(line) +
                    " first draws, unwritten, every frame from there to its first frame (effects drawing from "
                    "earlier frames: " +
                    names + ")\n";
        } else {
            text += "warm_up: none needed (effects drawing from earlier frames, on no visible event: " + names + ")\n";
        }
    }
    return text;
}

}  // namespace velloran
