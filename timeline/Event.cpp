/*
 * Saves and loads events as JSON and as binary records, and evaluates their variables over the
 * event's own span. Loading takes two steps: fromJson or readBinary fills the plain fields, and
 * once the referenced objects exist, resolveReferences or remapReferences sets the one pointer
 * that fits the type. The JSON path looks the object up by name and needs the same JSON value
 * again, while the binary path keeps an identity in the event between the steps. The type decides
 * which fields a record holds, so each writer and its reader must branch on it alike.
 */
#include "timeline/Event.h"

#include <utility>

#include "audio/AudioSample.h"
#include "persistence/BinaryStream.h"
#include "persistence/JsonValue.h"
#include "render/Effect.h"
#include "timeline/EventGroup.h"

namespace velloran {

namespace {

// Both formats end a record early for a type that fails this test, so a new type that refers to an
// object has to be added here as well as in the switches.
bool hasReference(EventType type) {
    return type == EventType::Effect || type == EventType::AudioSample || type == EventType::Group;
}

// The key under which an event of `type` names its referenced object in JSON.
const char* referenceKey(EventType type) {
    switch (type) {
        case EventType::Effect: return "effect";
        case EventType::AudioSample: return "audio_sample";
        case EventType::Group: return "group";
        default: return nullptr;
    }
}

// A missing member reads as 0, so a point without "beat" sits at the event's start.
float floatMember(const JsonValue& value, std::string_view key) {
    const JsonValue* member = value.find(key);
    return member ? static_cast<float>(member->toFloat()) : 0.0f;
}

// Only a PerKey list writes each point's "interpolation"; other lists save as they always did.
JsonValue pointToJson(const ControlPoint& point, bool perKey) {
    // A text point's number is not saved; it reads back as 0, which matches what the binary form
    // stores.
    if (!point.text.empty()) return JsonValue{{"beat", point.beat}, {"text", point.text}};
    if (perKey)
        return JsonValue{{"beat", point.beat}, {"value", point.value}, {"interpolation", int32_t{point.interpolation}}};
    return JsonValue{{"beat", point.beat}, {"value", point.value}};
}

// An interpolation outside the tracker's four reads as a step, as its player would refuse it.
uint8_t interpolationOf(int64_t value) {
    // The range is tested on the wide integer before narrowing; 257 cast first would become 1 and
    // pass as linear.
    return value >= 0 && value < RocketInterpolationCount ? static_cast<uint8_t>(value) : uint8_t{RocketStep};
}

ControlPoint pointFromJson(const JsonValue& element) {
    ControlPoint point;
    point.beat = floatMember(element, "beat");
    // The presence of "text" decides the kind of point, and a "value" beside it is ignored.
    if (element.hasKey("text")) {
        point.text = element.find("text")->toText();
    } else {
        point.value = floatMember(element, "value");
    }
    // Anything but an integral number leaves the default step curve in place.
    const JsonValue* interpolation = element.find("interpolation");
    if (interpolation && interpolation->kind() == JsonValue::Kind::Integral)
        point.interpolation = interpolationOf(interpolation->toInt());
    return point;
}

JsonValue listToJson(const ControlPointList& list) {
    JsonValue points = JsonValue::array();
    for (const ControlPoint& point : list.points)
        points.append(pointToJson(point, list.mode == InterpolationMode::PerKey));
    JsonValue out = JsonValue::object();
    // The number is written as it is, so a mode unknown to this code survives loading and saving.
    out.member("mode") = JsonValue(static_cast<int32_t>(list.mode));
    out.member("repeat") = JsonValue(list.repeat);
    out.member("control_points") = std::move(points);
    return out;
}

// Lists read from a file default to LastValue, unlike lists created on demand.
ControlPointList listFromJson(const JsonValue& value) {
    ControlPointList list;
    const JsonValue* mode = value.find("mode");
    list.mode = mode && mode->kind() == JsonValue::Kind::Integral ? static_cast<InterpolationMode>(mode->toInt())
                                                                  : InterpolationMode::LastValue;
    const JsonValue* repeat = value.find("repeat");
    list.repeat = repeat && repeat->toBool();
    if (const JsonValue* points = value.find("control_points")) {
        for (const JsonValue& element : points->elements()) list.points.push_back(pointFromJson(element));
    }
    return list;
}

// Smallest record of one variable: name record (u64), mode, repeat, point count.
constexpr std::size_t MinVariableRecord = 8 + 4 + 1 + 8;
// Smallest record of one point: beat, value, text record (u64).
constexpr std::size_t MinPointRecord = 4 + 4 + 8;

}  // namespace

// The in-class defaults are in place before the body runs, so fields the JSON does not set keep
// them. A virtual call inside a constructor runs Event's own version, even when a derived object
// is being built.
Event::Event(JsonValue& value) { fromJson(value); }

Event::Event(BinaryReader& in) { readBinary(in); }

Event::Event(std::string name, Effect* effect, float startBeat, float endBeat)
    : type(EventType::Effect), effect(effect), startBeat(startBeat), endBeat(endBeat), name(std::move(name)) {}

// The end is fixed at one beat after the start. Both formats store only the start of a sample
// event, and both readers rebuild the end with the same rule, so a change of length has to be made
// in all three places.
Event::Event(std::string name, AudioSample* sample, float beat)
    : type(EventType::AudioSample), audioSample(sample), startBeat(beat), endBeat(beat + 1.0f), name(std::move(name)) {}

Event::Event(std::string name, EventGroup* group, float startBeat, float endBeat)
    : type(EventType::Group), startBeat(startBeat), endBeat(endBeat), name(std::move(name)), group(group) {}

JsonValue Event::toJson(bool /*projectFiles*/) {
    JsonValue out = JsonValue::object();
    out.member("type") = JsonValue(static_cast<int32_t>(type));
    out.member("name") = JsonValue(name);
    // For other types the JSON holds just the type number and the name; beats, visibility and
    // variables are left out.
    if (!hasReference(type)) return out;

    // Written as a string because fromJson accepts only the string "true" as visible.
    out.member("visible") = JsonValue(visible ? "true" : "false");
    // An empty reference writes no key, so it reads back as empty instead of matching an
    // object that happens to have an empty name.
    switch (type) {
        case EventType::Effect:
            if (effect) out.member("effect") = JsonValue(effect->name);
            break;
        case EventType::AudioSample:
            if (audioSample) out.member("audio_sample") = JsonValue(audioSample->name);
            break;
        case EventType::Group:
            if (group) out.member("group") = JsonValue(group->name);
            break;
    }
    if (type == EventType::AudioSample) {
        out.member("beat") = JsonValue(startBeat);
    } else {
        out.member("start_beat") = JsonValue(startBeat);
        out.member("end_beat") = JsonValue(endBeat);
    }
    JsonValue variables = JsonValue::object();
    // The map iterates in key order, so equal variables are written in the same order each time.
    for (const auto& [key, list] : controlPoints) variables.member(key) = listToJson(list);
    out.member("control_points") = std::move(variables);
    return out;
}

void Event::fromJson(JsonValue& value) {
    const JsonValue* typeValue = value.find("type");
    // The cast wraps modulo 2^32: a stored -1 becomes 4294967295, and toJson's cast to int32_t
    // turns it back into -1.
    type = typeValue ? static_cast<EventType>(static_cast<uint32_t>(typeValue->toInt())) : EventType::Effect;
    const JsonValue* nameValue = value.find("name");
    name = nameValue ? nameValue->toText() : std::string();
    // Only the string "true" reads as visible; a JSON boolean reads as hidden.
    const JsonValue* visibleValue = value.find("visible");
    visible = !visibleValue || (visibleValue->kind() == JsonValue::Kind::String && visibleValue->toText() == "true");

    // A type outside the three leaves both beats as they were.
    if (type == EventType::Effect || type == EventType::Group) {
        startBeat = floatMember(value, "start_beat");
        endBeat = floatMember(value, "end_beat");
    } else if (type == EventType::AudioSample) {
        startBeat = floatMember(value, "beat");
        endBeat = startBeat + 1.0f;
    }

    const JsonValue* variables = value.find("control_points");
    // Entries are merged into the map: a key already there is replaced and the others stay, so the
    // event should start without variables if it is to match the file.
    if (variables && variables->kind() == JsonValue::Kind::Object) {
        for (const auto& [key, member] : variables->members()) controlPoints[key] = listFromJson(member);
    }
}

void Event::writeBinary(BinaryWriter& out) {
    // Only the low byte is stored, so type 257 is written as 1 and the rest of its record follows
    // the effect layout.
    const uint8_t typeByte = static_cast<uint8_t>(static_cast<uint32_t>(type) & 0xffu);
    out.writeBytes(&typeByte, 1);
    out.writeCount(controlPoints.size());
    for (const auto& [key, list] : controlPoints) {
        out.writeString(key);
        // The mode has to come before the points, since the reader needs it to know whether each
        // point ends with an interpolation byte.
        out.writeInt32(static_cast<int32_t>(list.mode));
        out.writeBool(list.repeat);
        out.writeCount(list.points.size());
        for (const ControlPoint& point : list.points) {
            out.writeFloat(point.beat);
            // The value slot is filled for text points too, which keeps the fields of a point in
            // one fixed order.
            out.writeFloat(point.text.empty() ? point.value : 0.0f);
            out.writeString(point.text);
            if (list.mode == InterpolationMode::PerKey) out.writeBytes(&point.interpolation, 1);
        }
    }
    // The reader only sees the low byte, so it decides the layout of the rest.
    if (!hasReference(static_cast<EventType>(typeByte))) return;

    out.writeBool(visible);
    // The identity field is written even when the pointer is null, because the reader expects it
    // for each of these types.
    switch (static_cast<EventType>(typeByte)) {
        case EventType::Effect: out.writeIdentity(identityOf(effect)); break;
        case EventType::AudioSample: out.writeIdentity(identityOf(audioSample)); break;
        case EventType::Group: out.writeIdentity(identityOf(group)); break;
    }
    out.writeFloat(startBeat);
    // Must mirror readBinary, which takes no end beat for a sample; an extra float here would
    // shift the name that follows.
    if (static_cast<EventType>(typeByte) != EventType::AudioSample) out.writeFloat(endBeat);
    out.writeString(name);
}

void Event::readBinary(BinaryReader& in) {
    uint8_t typeByte = 0;
    in.readBytes(&typeByte, 1);
    type = static_cast<EventType>(typeByte);
    // Each variable takes at least 8 + 4 + 1 + 8 = 21 bytes, the size with an empty name and no
    // points, and that minimum is what the count is checked against.
    const uint64_t variableCount = in.readCheckedCount(MinVariableRecord);
    for (uint64_t i = 0; i < variableCount; ++i) {
        std::string key = in.readString();
        ControlPointList list;
        list.mode = static_cast<InterpolationMode>(in.readInt32());
        list.repeat = in.readBool();
        // The minimum of 16 bytes holds for each mode; a PerKey point needs at least 17. The check
        // comes before reserve, which allocates room for the whole count at once.
        const uint64_t pointCount = in.readCheckedCount(MinPointRecord);
        list.points.reserve(pointCount);
        for (uint64_t j = 0; j < pointCount; ++j) {
            ControlPoint point;
            point.beat = in.readFloat();
            point.value = in.readFloat();
            point.text = in.readString();
            // A text point has no number of its own, so whatever the record holds in that slot is
            // dropped after being read.
            if (!point.text.empty()) point.value = 0.0f;
            if (list.mode == InterpolationMode::PerKey) {
                uint8_t interpolation = 0;
                // The byte must be consumed even if its value is then replaced by a step, or the
                // next point would start one byte early.
                in.readBytes(&interpolation, 1);
                point.interpolation = interpolationOf(interpolation);
            }
            list.points.push_back(std::move(point));
        }
        // If a key occurs twice in the record, the later list wins.
        controlPoints[std::move(key)] = std::move(list);
    }
    // For other types the record ends here, and the name, visibility and beats keep their earlier
    // values.
    if (!hasReference(type)) return;

    visible = in.readBool();
    // Only a lookup key for now; the object pointers are untouched until remapReferences runs.
    storedReference_ = in.readIdentity();
    startBeat = in.readFloat();
    endBeat = type == EventType::AudioSample ? startBeat + 1.0f : in.readFloat();
    name = in.readString();
}

void Event::resolveReferences(JsonValue& value, const NameMap<Effect>& effects, const NameMap<AudioSample>& samples,
                              const NameMap<EventGroup>& groups) {
    // All three are cleared first, so at most the pointer that fits the type is set afterwards and
    // none is left from an earlier call.
    effect = nullptr;
    audioSample = nullptr;
    group = nullptr;
    // The type must already be loaded, since it picks the key: an effect event ignores a "group"
    // member. An unknown type has no key and ends without a reference.
    const char* key = referenceKey(type);
    const JsonValue* reference = key ? value.find(key) : nullptr;
    if (!reference || reference->kind() != JsonValue::Kind::String) return;
    const std::string& target = reference->toText();
    switch (type) {
        case EventType::Effect: effect = lookUp(effects, target); break;
        case EventType::AudioSample: audioSample = lookUp(samples, target); break;
        case EventType::Group: group = lookUp(groups, target); break;
    }
}

// Call it after readBinary on the same event, because it uses the identity stored there. A type
// outside the three matches no case and keeps all pointers null.
void Event::remapReferences(const IdentityMap<Effect>& effects, const IdentityMap<AudioSample>& samples,
                            const IdentityMap<EventGroup>& groups) {
    effect = nullptr;
    audioSample = nullptr;
    group = nullptr;
    switch (type) {
        case EventType::Effect: effect = lookUp(effects, storedReference_); break;
        case EventType::AudioSample: audioSample = lookUp(samples, storedReference_); break;
        case EventType::Group: group = lookUp(groups, storedReference_); break;
    }
}

// The reference stays valid while other variables are added, as std::map does not move its
// elements; erasing this variable ends it.
ControlPointList& Event::variable(const std::string& name) { return controlPoints[name]; }

// The map's default comparison takes only std::string keys, hence the temporary copy of the name.
ControlPointList* Event::findVariable(std::string_view name) {
    auto it = controlPoints.find(std::string(name));
    return it == controlPoints.end() ? nullptr : &it->second;
}

// Only the span comes from this event, so the list may belong to another one. A PerKey list still
// gives a value outside the span.
float Event::valueAt(const ControlPointList& list, float beat) const {
    return curveValueAt(list, startBeat, endBeat, beat);
}

std::string Event::textAt(const std::string& name, float beat, int32_t charactersPerBeat) {
    // curveTextAt makes the same test; doing it here first saves the lookup when the beat is
    // outside the span.
    if (beat < startBeat || beat > endBeat) return {};
    const ControlPointList* list = findVariable(name);
    return list ? curveTextAt(*list, startBeat, endBeat, beat, charactersPerBeat) : std::string();
}

}  // namespace velloran
