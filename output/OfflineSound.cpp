/*
 * Turns a project's soundtrack and sample events into an OfflineMix. The walk over the events
 * gathers, for each sample, the beat ranges in which it sounds, with groups resolved to project
 * beats; the ranges then become mix frames and go to the mix with the decoded sample. The mixer
 * has to be open already, since the soundtrack is decoded through it.
 */
#include "output/OfflineSound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "audio/AudioSample.h"
#include "output/OfflineContext.h"
#include "output/RenderPlan.h"
#include "project/Demo.h"
#include "timeline/Event.h"
#include "timeline/EventGroup.h"

namespace velloran {

namespace {

StereoPcm pcmOf(const Mix_Chunk* chunk) {
    if (!chunk || !chunk->abuf) return {};
    // Rounds down to whole stereo frames: 4103 bytes are 2051 values, of which 2050 are kept.
    const std::size_t values = chunk->alen / sizeof(int16_t) / MixChannels * MixChannels;
    StereoPcm pcm(values);
    std::memcpy(pcm.data(), chunk->abuf, values * sizeof(int16_t));
    return pcm;
}

StereoPcm decodeSoundtrack(const ByteBuffer& music) {
    if (music.data.empty()) return {};
    SDL_RWops* stream = SDL_RWFromConstMem(music.data.data(), static_cast<int>(music.data.size()));
    // The 1 makes the mixer close the stream, also when decoding fails.
    Mix_Chunk* chunk = stream ? Mix_LoadWAV_RW(stream, 1) : nullptr;
    if (!chunk) {
        std::fprintf(stderr, "velloran-tool: the soundtrack does not decode (%s); rendering without it\n",
                     Mix_GetError());
        return {};
    }
    StereoPcm pcm = pcmOf(chunk);
    Mix_FreeChunk(chunk);
    return pcm;
}

// Where each sample's events are active, in beats, as the frame pass plays them: visible events
// at the top level, and through group events every member whose local span is active while the
// group event is (a group already being walked is not entered again).
using SampleSpans = std::map<AudioSample*, std::vector<std::pair<double, double>>>;

void collectSampleSpans(const Event& event, double shift, double low, double high, std::vector<const EventGroup*>& path,
                        SampleSpans& spans) {
    const double from = std::max(event.startBeat + shift, low);
    const double to = std::min(event.endBeat + shift, high);
    if (!(from < to)) return;
    if (event.type == EventType::AudioSample && event.audioSample) {
        spans[event.audioSample].emplace_back(from, to);
    } else if (event.type == EventType::Group && event.group && !event.group->events.empty()) {
        // `path` holds just the groups now being walked, so a group that contains itself ends
        // here, while two separate events can both play the same group.
        if (std::find(path.begin(), path.end(), event.group) != path.end()) return;
        path.push_back(event.group);
        // Moves the group's own beats onto the project's: a group event at beat 32 with base beat
        // 4 shifts members by 28, so one at beat 6 sounds at 34.
        const double memberShift = event.startBeat + shift - event.group->baseBeat();
        for (const Event* member : event.group->events)
            if (member) collectSampleSpans(*member, memberShift, from, to, path, spans);
        path.pop_back();
    }
}

}  // namespace

OfflineMix projectMix(Demo& demo) {
    const double bpm = demo.tempo.bpm;
    OfflineMix mix(decodeSoundtrack(demo.music), mixFrameOfBeat(demo.tempo.beatOffset, bpm, OfflineMixRate));
    SampleSpans spans;
    std::vector<const EventGroup*> path;
    for (const auto& event : demo.events)
        if (event && event->visible) collectSampleSpans(*event, 0.0, -1e30, 1e30, path, spans);
    // Follows the project's order, not the map's, which depends on pointer values and could change
    // between runs.
    for (const auto& sample : demo.audioSamples) {
        const auto found = spans.find(sample.get());
        if (found == spans.end()) continue;
        std::vector<FrameSpan> frames;
        for (const auto& [from, to] : found->second)
            frames.push_back({mixFrameOfBeat(from, bpm, OfflineMixRate), mixFrameOfBeat(to, bpm, OfflineMixRate)});
        mix.addSample(pcmOf(sample->chunk()), frames);
    }
    return mix;
}

}  // namespace velloran
