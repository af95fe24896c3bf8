#pragma once
// An event places one thing on the timeline for a span of beats: an Effect to draw, an
// AudioSample to play or an EventGroup to draw on its own time base. Its variables (named
// control-point lists) animate the effect's user uniforms, the texts of its font textures and
// its scene's camera; a group event's variables "member.variable" override its members'.
//
// JSON: "type", "name", "visible" (the string "true"/"false"), "effect" / "audio_sample" /
// "group" (names), "start_beat"/"end_beat" (or "beat" for samples), "control_points".
// Binary: type u8, the variables, then (types 1-3) visible u8, the reference identity, the
// start beat, the end beat (types 1 and 3), the name. References are filled after every object
// of the project exists: resolveReferences (JSON) or remapReferences (binary).

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "persistence/ISerializable.h"
#include "render/References.h"
#include "timeline/ControlPoint.h"

namespace velloran {

class Effect;
class AudioSample;
class ShaderProgram;
class EventGroup;
struct RenderContext;

// What an event plays. The numbers are the ones project files store; an event read with another
// number keeps it (and plays nothing), so any uint32_t is a value of this type.
enum class EventType : uint32_t {
    Effect = 1,
    AudioSample = 2,
    Group = 3,
};

class Event : public ISerializable {
public:
    Event() = default;
    explicit Event(JsonValue& value);  // runs fromJson; references are resolved later
    explicit Event(BinaryReader& in);  // reads the record; identities are remapped later
    Event(std::string name, Effect* effect, float startBeat, float endBeat);     // effect event
    Event(std::string name, AudioSample* sample, float beat);                    // sample event, one beat long
    Event(std::string name, EventGroup* group, float startBeat, float endBeat);  // group event

    JsonValue toJson(bool projectFiles) override;
    void writeBinary(BinaryWriter& out) override;
    void fromJson(JsonValue& value) override;
    void readBinary(BinaryReader& in) override;

    // Reads "effect", "audio_sample" or "group" (by type) from the event's JSON object.
    void resolveReferences(JsonValue& value, const NameMap<Effect>& effects, const NameMap<AudioSample>& samples,
                           const NameMap<EventGroup>& groups);
    // Replaces the identity read by readBinary with the object of the right kind (or none).
    void remapReferences(const IdentityMap<Effect>& effects, const IdentityMap<AudioSample>& samples,
                         const IdentityMap<EventGroup>& groups);

    // The variable `name`, created empty (Linear, no repeat) when missing.
    ControlPointList& variable(const std::string& name);
    // The variable `name`, or null; never creates one.
    ControlPointList* findVariable(std::string_view name);

    // Value of a variable at an absolute beat (0 outside [startBeat, endBeat]).
    float valueAt(const ControlPointList& list, float beat) const;
    // Text of the variable `name` at a beat ("" when it is missing; nothing is created).
    std::string textAt(const std::string& name, float beat, int32_t charactersPerBeat);
    // Sets the text of every font texture of the effect for a beat.
    void updateFontTextures(float beat, Event* parent);
    // Sends the effect's user uniforms and writes its scene's camera; the program must be in use.
    // With `context`, its live values (and its frame beat, at which they are judged) take part.
    void applyUniforms(float beat, Event* parent, const RenderContext* context = nullptr);
    // Draws, plays or forwards the event at a beat; returns the effect drawn last, or null.
    Effect* render(RenderContext& context, float beat, bool paused, Event* parent);

    EventType type = EventType::Effect;
    Effect* effect = nullptr;            // not owned
    AudioSample* audioSample = nullptr;  // not owned
    float startBeat = 0.0f;
    float endBeat = 0.0f;
    std::string name;
    std::map<std::string, ControlPointList> controlPoints;  // byte-wise key order
    EventGroup* group = nullptr;                            // not owned
    bool visible = true;

private:
    uint64_t storedReference_ = 0;  // the identity read from a binary record
    // Runtime only: the frames drawn since the event began drawing ("iFrame" of its effect).
    // It begins again when the event was not drawn the frame before or the beat went back.
    uint64_t drawnInFrame_ = 0;
    float drawnAtBeat_ = 0.0f;
    int32_t framesDrawn_ = 0;
    bool holding_ = false;
    // The program last drawn with and its link count: a rebuilt program draws a frame even
    // while paused, so an edit shows at once.
    const ShaderProgram* drawnProgram_ = nullptr;
    uint32_t drawnLinks_ = 0;
    void countFrame(const RenderContext& context, float beat, bool paused);
};

}  // namespace velloran
