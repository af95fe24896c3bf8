#pragma once
// What one frame of effect drawing needs from outside the renderer. The caller (the timeline's
// frame pass, the editor's viewport, start-up) fills it once per frame: the beat, the sound
// inputs of the audio analyser, the editor's free camera. The render size comes from
// shell().resolution.

#include <cstdint>
#include <array>
#include <optional>
#include <unordered_set>
#include <vector>

#include <glm/vec3.hpp>

namespace velloran {

class Effect;
class EventGroup;
class LiveValues;

// The editor viewport's free-flight camera; zero outside the editor.
struct FreeCamera {
    glm::vec3 position{0.0f};  // "camera_position"
    glm::vec3 rotation{0.0f};  // "camera_rotation": x pitch, y yaw, z roll (radians)
};

struct RenderContext {
    float beat = 0.0f;               // "beat" and "iTime2"
    int32_t soundLevel = 0;          // "sound"
    uint32_t soundTexture = 0;       // GL texture bound to unit 16 for effect events; 0 = none
    glm::vec3 cameraPosition{0.0f};  // "camera_position": the editor viewport's camera
    glm::vec3 cameraRotation{0.0f};  // "camera_rotation"
    // The frame's ShaderToy inputs (see ShaderToySource.h). A context made for a single draw
    // keeps the defaults: one 60 Hz frame at one beat per second.
    float beatDelta = 1.0f / 60.0f;  // "iTimeDelta": beats since the last frame, never 0
    // The project's tempo, for effects whose ShaderToy clock counts seconds of music time.
    float bpm = 60.0f;
    float beatOffset = 0.0f;
    // "iFrame": while an event draws, the frames it has drawn since it began (0 on its first
    // frame, which also starts its buffer passes from nothing); otherwise frames drawn so far.
    int32_t frame = 0;
    // The frame being drawn, counted from 1 by whoever draws frame after frame; 0 for a single
    // draw. Events tell by it whether they drew the frame before.
    uint64_t serial = 0;
    // While paused on an unchanged beat, buffer passes keep their last frame rather than
    // running on: the picture holds still, as the music does.
    bool holdBufferPasses = false;
    float frameRate = 60.0f;  // "iFrameRate"
    // "iDate" of the frame when frames are not shown as they are drawn (an offline render);
    // otherwise the wall clock's.
    std::optional<std::array<float, 4>> date;
    // Values a live controller set this run (render/LiveValues.h); none outside the program's
    // own frames, so offline renders draw the saved curves only.
    const LiveValues* live = nullptr;
    // "iMouse": x, y of the pointer while a button is held, and where the press began (negated
    // once released), in render pixels from the lower left.
    std::array<float, 4> mouse{};
    uint32_t keyboardTexture = 0;  // 256 x 3 key states for "keyboard" channels; 0 = none
    uint32_t spectrumTexture = 0;  // 512 x 2 spectrum and waveform for "sound" channels

    // Effects already pre-rendered as inputs this frame and those being pre-rendered right now;
    // together they keep pre-rendering finite when input effects form a cycle. Start each frame
    // with a fresh context (or call beginFrame).
    std::unordered_set<const Effect*> prerendered;
    std::unordered_set<const Effect*> prerendering;
    // The groups whose group events are rendering right now, outermost first: a group event of
    // a group already on it draws nothing, so a group that holds itself stays finite.
    std::vector<const EventGroup*> groupsRendering;

    void beginFrame() {
        prerendered.clear();
        prerendering.clear();
    }
};

}  // namespace velloran
