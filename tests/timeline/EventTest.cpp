/*
 * Checks how events and event groups are written to JSON and to a binary record, read back, and
 * evaluated. Reading takes two steps in both forms: the constructor reads the plain fields, then a
 * second call turns names (JSON) or identities (binary) into pointers through lookup tables.
 * Targets supplies the objects and tables, sampleEvents builds events that point at them, and
 * expectSameEvent compares an original with its copy. Further tests cover damaged or odd input,
 * the span of a group and cycles between groups.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "audio/AudioSample.h"
#include "persistence/BinaryStream.h"
#include "persistence/JsonValue.h"
#include "persistence/LoadError.h"
#include "render/Effect.h"
#include "timeline/Event.h"
#include "timeline/EventGroup.h"

using namespace velloran;

namespace {

// The objects events refer to, with the name and identity tables a project load builds.
struct Targets {
    Effect effect{"glow"};
    AudioSample sample{"kick.wav", nullptr, 0};
    EventGroup group{"intro", {}};
    // The tables hold the addresses of the three objects above, so a Targets has to stay where it
    // was built: the tables of a copy would still point at the original's objects.
    NameMap<Effect> effectNames{{"glow", &effect}};
    NameMap<AudioSample> sampleNames{{"kick.wav", &sample}};
    NameMap<EventGroup> groupNames{{"intro", &group}};
    // The binary form refers to objects by identity where JSON uses names, so these tables serve
    // remapReferences and the name tables serve resolveReferences.
    IdentityMap<Effect> effectIds{{identityOf(&effect), &effect}};
    IdentityMap<AudioSample> sampleIds{{identityOf(&sample), &sample}};
    IdentityMap<EventGroup> groupIds{{identityOf(&group), &group}};
};

ControlPointList valueList(std::vector<ControlPoint> points, InterpolationMode mode, bool repeat) {
    ControlPointList list;
    list.points = std::move(points);
    list.mode = mode;
    list.repeat = repeat;
    return list;
}

// One event of each kind, with value and text points, hidden and visible.
std::vector<std::unique_ptr<Event>> sampleEvents(Targets& t) {
    // The events point into t without owning anything there, so t has to outlive their use.
    std::vector<std::unique_ptr<Event>> events;
    auto effectEvent = std::make_unique<Event>("title", &t.effect, 2.5f, 18.0f);
    effectEvent->controlPoints["speed"] = valueList({{0, 1.5f, ""}, {4, -2, ""}}, InterpolationMode::Smooth, true);
    // The quotes and the newline have to be escaped in JSON and come back unchanged.
    effectEvent->controlPoints["caption"] =
        valueList({{0, 0, "Hi \"there\"\n"}, {2, 0, "x"}}, InterpolationMode::LastValue, false);
    // A variable without points must survive too; expectSameEvent counts the variables and looks
    // up each key.
    effectEvent->controlPoints["camera_position_x"] = valueList({}, InterpolationMode::Linear, false);
    effectEvent->visible = false;
    events.push_back(std::move(effectEvent));
    // A sample event is built from a start beat alone and ends one beat later, here at 8.
    auto sampleEvent = std::make_unique<Event>("kick", &t.sample, 7.0f);
    // Mode 9 is not one of the named modes; a round trip has to keep the number rather than
    // replace it with a default.
    sampleEvent->controlPoints["unused"] = valueList({{1, 2, ""}}, static_cast<InterpolationMode>(9), false);
    events.push_back(std::move(sampleEvent));
    auto groupEvent = std::make_unique<Event>("again", &t.group, 100.0f, 116.0f);
    // In a group event the key means "member.variable": it overrides the variable "speed" of the
    // member "title".
    groupEvent->controlPoints["title.speed"] = valueList({{0, 3, ""}}, InterpolationMode::Linear, false);
    events.push_back(std::move(groupEvent));
    return events;
}

// The ASSERT checks leave only this helper, not the calling test, so a loop over events goes on to
// the next one. The label tells which event failed.
void expectSameEvent(const Event& a, const Event& b, const std::string& label) {
    EXPECT_EQ(a.type, b.type) << label;
    EXPECT_EQ(a.name, b.name) << label;
    EXPECT_EQ(a.visible, b.visible) << label;
    EXPECT_FLOAT_EQ(a.startBeat, b.startBeat) << label;
    EXPECT_FLOAT_EQ(a.endBeat, b.endBeat) << label;
    // References are compared by address: the copy has to point at the very same target, not at an
    // equal one.
    EXPECT_EQ(a.effect, b.effect) << label;
    EXPECT_EQ(a.audioSample, b.audioSample) << label;
    EXPECT_EQ(a.group, b.group) << label;
    // With equal counts, finding each key of a in b is enough to show that both have the same
    // variables.
    ASSERT_EQ(a.controlPoints.size(), b.controlPoints.size()) << label;
    for (const auto& [key, list] : a.controlPoints) {
        const auto it = b.controlPoints.find(key);
        ASSERT_NE(it, b.controlPoints.end()) << label << " " << key;
        EXPECT_EQ(list.mode, it->second.mode) << label << " " << key;
        EXPECT_EQ(list.repeat, it->second.repeat) << label << " " << key;
        ASSERT_EQ(list.points.size(), it->second.points.size()) << label << " " << key;
        for (std::size_t i = 0; i < list.points.size(); ++i) {
            EXPECT_FLOAT_EQ(list.points[i].beat, it->second.points[i].beat) << label << " " << key << " " << i;
            EXPECT_FLOAT_EQ(list.points[i].value, it->second.points[i].value) << label << " " << key << " " << i;
            EXPECT_EQ(list.points[i].text, it->second.points[i].text) << label << " " << key << " " << i;
        }
    }
}

}  // namespace

TEST(EventForms, JsonRoundTripThroughText) {
    Targets t;
    for (auto& event : sampleEvents(t)) {
        // Going through text, not just through the JsonValue, also covers escaping, number
        // formatting and the parser.
        JsonValue parsed = JsonValue::parse(event->toJson(false).dump(1, "  "));
        Event copy(parsed);
        // The constructor leaves the references empty; the names are looked up in the same JSON
        // afterwards, when the tables are available.
        copy.resolveReferences(parsed, t.effectNames, t.sampleNames, t.groupNames);
        expectSameEvent(*event, copy, event->name);
    }
}

TEST(EventForms, JsonWrittenKeys) {
    Targets t;
    auto events = sampleEvents(t);
    const JsonValue effectJson = events[0]->toJson(false);
    // The flag has to be written as a string, since the reader takes the string "true" as visible
    // but a boolean true as hidden.
    EXPECT_EQ(effectJson.find("visible")->kind(), JsonValue::Kind::String);
    EXPECT_EQ(effectJson.find("visible")->toText(), "false");
    EXPECT_EQ(effectJson.find("effect")->toText(), "glow");
    const JsonValue& caption = *effectJson.find("control_points")->find("caption");
    // The first caption point has a text, and a point with text is written without its number.
    EXPECT_FALSE(caption.find("control_points")->elements()[0].hasKey("value"));
    const JsonValue sampleJson = events[1]->toJson(false);
    EXPECT_EQ(sampleJson.find("audio_sample")->toText(), "kick.wav");
    EXPECT_FLOAT_EQ(sampleJson.find("beat")->toFloat(), 7.0f);
    // A sample event stores one "beat"; the reader works out the end from it.
    EXPECT_FALSE(sampleJson.hasKey("end_beat"));
    EXPECT_EQ(events[2]->toJson(false).find("group")->toText(), "intro");

    // For a type outside the known kinds just two members are written, although a variable is set
    // as well.
    Event unknown;
    unknown.type = static_cast<EventType>(9);
    unknown.name = "odd";
    unknown.controlPoints["x"] = ControlPointList{};
    const JsonValue unknownJson = unknown.toJson(false);
    EXPECT_EQ(unknownJson.members().size(), 2u) << unknownJson.dump();
}

TEST(EventForms, JsonReadingRules) {
    Targets t;
    // Each row is the JSON of one event and what reading it must give. Absent keys fall back to
    // type 1, visible, and beats 0 to 0. Beats have to be written with a decimal point: 4.0 reads
    // as 4, but 4 reads as 0.
    struct Case {
        const char* name;
        const char* json;
        uint32_t type;
        bool visible;
        float start, end;
        bool resolved;
    } cases[] = {
        {"defaults", R"({"effect": "glow"})", 1, true, 0, 0, true},
        {"string true is visible", R"({"visible": "true", "start_beat": 4.0, "end_beat": 8.5, "effect": "glow"})", 1,
         true, 4, 8.5f, true},
        {"boolean true is hidden", R"({"visible": true, "effect": "glow"})", 1, false, 0, 0, true},
        {"string false is hidden", R"({"visible": "false"})", 1, false, 0, 0, false},
        {"integer beats read as 0", R"({"start_beat": 4, "end_beat": 8})", 1, true, 0, 0, false},
        {"sample event lasts one beat", R"({"type": 2, "beat": 3.0, "end_beat": 9.0, "audio_sample": "kick.wav"})", 2,
         true, 3, 4, true},
        {"group event", R"({"type": 3, "start_beat": 1.0, "end_beat": 2.0, "group": "intro"})", 3, true, 1, 2, true},
        {"non-integer type reads as 0", R"({"type": "1", "effect": "glow"})", 0, true, 0, 0, false},
        {"unknown name leaves the reference empty", R"({"effect": "missing"})", 1, true, 0, 0, false},
        {"a name of the wrong kind", R"({"type": 3, "group": 5})", 3, true, 0, 0, false},
    };
    for (const auto& c : cases) {
        JsonValue json = JsonValue::parse(c.json);
        Event event(json);
        // The lookup depends on the type already read: the row with type "1" reads as type 0, so
        // its effect "glow" is not looked up even though the table has it.
        event.resolveReferences(json, t.effectNames, t.sampleNames, t.groupNames);
        EXPECT_EQ(static_cast<uint32_t>(event.type), c.type) << c.name;
        EXPECT_EQ(event.visible, c.visible) << c.name;
        EXPECT_FLOAT_EQ(event.startBeat, c.start) << c.name;
        EXPECT_FLOAT_EQ(event.endBeat, c.end) << c.name;
        // One set pointer is enough here; which of the three it is follows from the type in the
        // row.
        const bool resolved = event.effect || event.audioSample || event.group;
        EXPECT_EQ(resolved, c.resolved) << c.name;
    }
}

TEST(EventForms, JsonVariablesDefaultsAndOddPoints) {
    JsonValue json = JsonValue::parse(R"({"control_points": {
        "a": {"control_points": [{"beat": 1.0, "value": 2.0}, {"beat": 2, "text": "t", "value": 5.0}, 7, {}]},
        "b": {"mode": 2, "repeat": true, "control_points": "nope"},
        "c": 3}})");
    // Malformed parts do not make the constructor throw: each variable and each point is still
    // created, with defaults for what cannot be read.
    Event event(json);
    // "c" is the number 3 rather than an object, yet it still counts as a variable, with an empty
    // list.
    ASSERT_EQ(event.controlPoints.size(), 3u);
    const ControlPointList& a = event.controlPoints["a"];
    EXPECT_EQ(a.mode, InterpolationMode::LastValue);  // missing in a file, unlike a variable created on demand
    EXPECT_FALSE(a.repeat);
    // The bare 7 and the empty object also become points, so the indices match the positions in
    // the file.
    ASSERT_EQ(a.points.size(), 4u);
    EXPECT_FLOAT_EQ(a.points[0].value, 2.0f);
    EXPECT_EQ(a.points[1].text, "t");
    EXPECT_FLOAT_EQ(a.points[1].beat, 0.0f);  // an integer beat reads as 0
    // The point has a text, so its "value" of 5.0 is not read.
    EXPECT_FLOAT_EQ(a.points[1].value, 0.0f);
    EXPECT_FLOAT_EQ(a.points[2].beat, 0.0f);
    EXPECT_EQ(event.controlPoints["b"].mode, InterpolationMode::Smooth);
    EXPECT_TRUE(event.controlPoints["b"].repeat);
    // The points of "b" are a string instead of an array, which reads as no points, while its mode
    // and repeat are kept.
    EXPECT_TRUE(event.controlPoints["b"].points.empty());
    EXPECT_TRUE(event.controlPoints["c"].points.empty());
    EXPECT_EQ(event.variable("new").mode, InterpolationMode::Linear);
}

TEST(EventForms, BinaryRoundTrip) {
    Targets t;
    auto events = sampleEvents(t);
    Event unknown;
    // 0x1ff becomes 0xff in the record, still a type the reader does not know.
    unknown.type = static_cast<EventType>(0x1ff);  // only the low byte is stored
    unknown.name = "odd";
    unknown.controlPoints["x"] = valueList({{1, 2, ""}}, InterpolationMode::Linear, false);

    // The four records follow each other with nothing in between. The reader must consume each one
    // exactly, or the next starts at the wrong byte; the check for 0 remaining bytes at the end
    // covers the last record.
    BinaryWriter out;
    for (auto& event : events) event->writeBinary(out);
    unknown.writeBinary(out);
    BinaryReader in(out.bytes().data(), out.bytes().size(), "events");
    for (auto& event : events) {
        Event copy(in);
        // The record holds identities rather than pointers; the tables map them back to the
        // objects in t.
        copy.remapReferences(t.effectIds, t.sampleIds, t.groupIds);
        expectSameEvent(*event, copy, event->name);
    }
    Event copy(in);
    EXPECT_EQ(static_cast<uint32_t>(copy.type), 0xffu);
    EXPECT_EQ(copy.name, "");  // events of unknown types carry no name
    // Unlike in JSON, the variables of an unknown type are stored, so the record can still be read
    // to its end.
    EXPECT_EQ(copy.controlPoints.size(), 1u);
    EXPECT_EQ(in.remaining(), 0u);
}

TEST(EventForms, BinaryUnknownIdentityAndDamagedRecords) {
    Targets t;
    auto events = sampleEvents(t);
    BinaryWriter out;
    events[0]->writeBinary(out);
    BinaryReader in(out.bytes().data(), out.bytes().size());
    Event copy(in);
    // With no entry for the stored identity the reference has to become null, so that the identity
    // is not left behind as a pointer.
    copy.remapReferences({}, t.sampleIds, t.groupIds);
    EXPECT_EQ(copy.effect, nullptr);

    // Every truncation of a record, and a count larger than the record, is a LoadError.
    for (std::size_t size = 0; size < out.bytes().size(); ++size) {
        // The sizes run from an empty record to one byte short of the whole, so each field gets
        // cut somewhere.
        BinaryReader shortIn(out.bytes().data(), size);
        // The braces matter: Event(shortIn); as a statement would declare a new variable named
        // shortIn and read nothing.
        EXPECT_THROW(Event{shortIn}, LoadError) << "size " << size;
    }
    // The record is a type byte followed by a count of 2 to the power 60 and no data. The count
    // has to be refused before memory is reserved for it: a std::bad_alloc in place of a LoadError
    // would fail the test.
    BinaryWriter huge;
    const uint8_t type = 1;
    huge.writeBytes(&type, 1);
    huge.writeCount(uint64_t(1) << 60);
    BinaryReader hugeIn(huge.bytes().data(), huge.bytes().size());
    EXPECT_THROW(Event{hugeIn}, LoadError);
}

TEST(EventCurves, EventSpanAndTypewriter) {
    // The cast selects the constructor for effects; a bare nullptr would fit the one for groups
    // equally well.
    Event event("t", static_cast<Effect*>(nullptr), 10.0f, 20.0f);
    event.controlPoints["text"].points = {{0, 0, "Hello"}, {4, 0, "World"}};
    struct Case {
        float beat;
        const char* expected;
    } cases[] = {
        {9.9f, ""}, {10, "H"}, {11, "He"}, {13.25f, "Hello"}, {14, "World"}, {20, "World"}, {20.1f, ""},
    };
    // "Hello" is typed over the 4 beats to the next point. At 13.25 that is 3.25 / 4 * 5, about
    // 4.06 letters, and the started fifth one shows too. "World" is the last point and appears
    // whole at beat 14.
    for (const auto& c : cases) EXPECT_EQ(event.textAt("text", c.beat, 1), c.expected) << "beat " << c.beat;

    EXPECT_EQ(event.textAt("missing", 12, 1), "");
    EXPECT_EQ(event.findVariable("missing"), nullptr);  // playing adds no variables to the event
    EXPECT_EQ(event.findVariable("other"), nullptr);    // finding never creates

    const ControlPointList ramp = valueList({{0, 0, ""}, {10, 10, ""}}, InterpolationMode::Linear, false);
    // The list need not belong to the event, which only supplies the span: beat 15 is 5 beats
    // after the start at 10, and the ramp rises by 1 per beat.
    EXPECT_FLOAT_EQ(event.valueAt(ramp, 15), 5.0f);
    EXPECT_FLOAT_EQ(event.valueAt(ramp, 20), 10.0f);  // the end beat is inside for curves
    EXPECT_FLOAT_EQ(event.valueAt(ramp, 20.5f), 0.0f);
}

TEST(EventGroupForms, JsonAndBinaryRoundTrips) {
    Event a("a", static_cast<Effect*>(nullptr), 8, 12);
    Event b("b", static_cast<Effect*>(nullptr), 10, 24);
    // Listing a twice checks that order and duplicates are kept.
    EventGroup group("intro", {&a, &b, &a});

    JsonValue json = JsonValue::parse(group.toJson(false).dump());
    EventGroup fromJson(json);
    EXPECT_EQ(fromJson.name, "intro");
    // The constructor reads only the name; the members stay empty until resolveMembers has the
    // table of events.
    EXPECT_TRUE(fromJson.events.empty());
    // Adds two entries that cannot be resolved, a name missing from the table and a number. Both
    // must be skipped without disturbing the members before them.
    json.member("events").append(JsonValue("nobody"));
    json.member("events").append(JsonValue(3));
    fromJson.resolveMembers(json, {{"a", &a}, {"b", &b}});
    EXPECT_EQ(fromJson.events, (std::vector<Event*>{&a, &b, &a}));  // unknown names dropped

    BinaryWriter out;
    group.writeBinary(out);
    BinaryReader in(out.bytes().data(), out.bytes().size());
    EventGroup fromBinary(in);
    EXPECT_EQ(fromBinary.name, "intro");
    // The table knows a but not b, so the stored a, b, a shrinks to a, a with no null left in the
    // gap.
    fromBinary.remapReferences({{identityOf(&a), &a}});
    EXPECT_EQ(fromBinary.events, (std::vector<Event*>{&a, &a}));  // b's identity matched nothing

    JsonValue notArray = JsonValue::parse(R"({"name": "x", "events": "a"})");
    EventGroup odd(notArray);
    // The string "a" would match an event's name, but members are read only from an array.
    odd.resolveMembers(notArray, {{"a", &a}});
    EXPECT_TRUE(odd.events.empty());
}

TEST(EventGroupForms, SpanAndBase) {
    Event a("a", static_cast<Effect*>(nullptr), 8, 12);
    Event b("b", static_cast<Effect*>(nullptr), 10, 24);
    // b is listed first although a starts earlier, so the base has to come from the smallest start
    // beat and not from the first member.
    EventGroup group("g", {&b, &a});
    Event groupEvent("ge", &group, 0, 64);
    // The members reach from beat 8 to beat 24. The group event keeps its start at 0 and gets that
    // length, so its end moves from 64 to 16.
    group.assignSpan(groupEvent);
    EXPECT_FLOAT_EQ(groupEvent.startBeat, 0);
    EXPECT_FLOAT_EQ(groupEvent.endBeat, 16);
    EXPECT_FLOAT_EQ(group.baseBeat(), 8);

    group.events.push_back(&a);
    // a is in the list twice by now, and one call has to remove both entries.
    group.removeMember(&a);
    EXPECT_EQ(group.events, (std::vector<Event*>{&b}));

    EventGroup empty("e", {});
    Event emptyEvent("ee", &empty, 0, 64);
    // Without members there is no length to derive, so the end beat stays as it was.
    empty.assignSpan(emptyEvent);
    EXPECT_FLOAT_EQ(emptyEvent.endBeat, 64);
}

TEST(EventGroupForms, CycleDetection) {
    std::vector<std::unique_ptr<EventGroup>> groups;
    for (const char* name : {"a", "b", "c", "d"})
        groups.push_back(std::make_unique<EventGroup>(name, std::vector<Event*>{}));
    // The events keep the addresses of the groups. Each group is allocated on its own, so the
    // address does not depend on the vector's storage.
    Event toA("toA", groups[0].get(), 0, 1), toB("toB", groups[1].get(), 0, 1), toC("toC", groups[2].get(), 0, 1),
        toD("toD", groups[3].get(), 0, 1);
    EXPECT_TRUE(findGroupCycles(groups).empty());

    groups[0]->events = {&toB, &toC};  // a -> b -> a, and a -> c -> d (no cycle)
    groups[1]->events = {&toA};
    groups[2]->events = {&toD};
    groups[3]->events = {&toD};  // d contains itself
    const auto cycles = findGroupCycles(groups);
    // A cycle is named once, starting from the group that comes first in the list: a -> b -> a is
    // not repeated as b -> a -> b. c leads to a cycle but is not part of one, so it is not
    // reported.
    EXPECT_EQ(cycles, (std::vector<std::string>{"Event group cycle: a -> b -> a", "Event group cycle: d -> d"}));

    // Reporting at load marks the groups on a cycle, so rendering does not report them again.
    EXPECT_EQ(reportGroupCycles(groups).size(), 2u);
    EXPECT_TRUE(groups[0]->cycleReported && groups[1]->cycleReported && groups[3]->cycleReported);
    EXPECT_FALSE(groups[2]->cycleReported);
}

// A PerKey list keeps each point's interpolation through JSON and binary; other lists write no
// such key and no such byte, as before.
TEST(EventForms, PerKeyInterpolationIsStoredOnlyForPerKeyLists) {
    // Writes one event with a PerKey list and a linear list, then reads it back from both forms.
    // The interpolation has to return for the first list and fall back to RocketStep for the
    // second.
    Event event("tracks", static_cast<Effect*>(nullptr), 0.0f, 64.0f);
    ControlPointList track;
    track.mode = InterpolationMode::PerKey;
    // The points are deliberately out of beat order, with beat 2 listed before beat 1. Both forms
    // have to keep this order, as the comparison of whole lists below checks.
    track.points = {ControlPoint{0.0f, 1.0f, {}, RocketSmooth}, ControlPoint{2.0f, 3.0f, {}, RocketRamp},
                    ControlPoint{1.0f, -1.0f, {}, RocketStep}};
    event.controlPoints["cam:x"] = track;
    ControlPointList plain = valueList({{0, 1, ""}, {1, 2, ""}}, InterpolationMode::Linear, false);
    plain.points[0].interpolation = RocketRamp;  // not used, not stored
    event.controlPoints["plain"] = plain;

    const std::string text = event.toJson(false).dump(1, "  ");
    // The search string includes the spaces that dump puts around the colon.
    EXPECT_NE(text.find("\"interpolation\" : 2"), std::string::npos) << text;
    JsonValue parsed = JsonValue::parse(text);
    Event fromJson(parsed);
    EXPECT_EQ(fromJson.controlPoints.at("cam:x"), track);
    // RocketRamp was set on this point but not written, so the reader's default shows instead.
    EXPECT_EQ(fromJson.controlPoints.at("plain").points[0].interpolation, RocketStep);
    const JsonValue plainJson = event.toJson(false);
    // Searches the plain list alone, since the whole event's text does contain the key through
    // "cam:x".
    EXPECT_EQ(plainJson.find("control_points")->find("plain")->dump(1, "  ").find("interpolation"), std::string::npos);

    BinaryWriter out;
    event.writeBinary(out);
    BinaryWriter plainOut;
    Event plainOnly("tracks", static_cast<Effect*>(nullptr), 0.0f, 64.0f);
    plainOnly.controlPoints["plain"] = plain;
    plainOnly.writeBinary(plainOut);
    // Two variables' headers; PerKey points one byte more each.
    BinaryReader in(out.bytes().data(), out.bytes().size(), "event");
    Event fromBinary(in);
    // A reader that took the wrong number of bytes per point for either list would throw or leave
    // bytes over.
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_EQ(fromBinary.controlPoints.at("cam:x"), track);
    // A record with only the linear list must also be used up exactly, so no interpolation byte
    // may be expected there.
    BinaryReader plainIn(plainOut.bytes().data(), plainOut.bytes().size(), "event");
    Event plainBack(plainIn);
    EXPECT_EQ(plainIn.remaining(), 0u);
    EXPECT_EQ(plainBack.controlPoints.at("plain").points[0].interpolation, RocketStep);

    // An interpolation no tracker knows reads as a step.
    JsonValue odd = JsonValue::parse(
        "{\"type\":1,\"name\":\"t\",\"start_beat\":0,\"end_beat\":4,\"control_points\":{\"v\":{\"mode\":3,\"repeat\":false,"
        "\"control_points\":[{\"beat\":0,\"value\":1,\"interpolation\":9}]}}}");
    EXPECT_EQ(Event(odd).controlPoints.at("v").points[0].interpolation, RocketStep);
    // Before its first point a PerKey list holds that point's value, even outside the event.
    EXPECT_EQ(fromJson.valueAt(fromJson.controlPoints.at("cam:x"), -3.0f), 1.0f);
    // The value held at the end is that of the highest beat: 3 from beat 2, not the -1 of beat 1,
    // which is last in the list.
    EXPECT_EQ(fromJson.valueAt(fromJson.controlPoints.at("cam:x"), 100.0f), 3.0f);
}
