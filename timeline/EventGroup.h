#pragma once
// A named, ordered list of existing events that a group event places on the timeline as one
// unit, on its own time base (the group's earliest member start maps to the event's start).
//
// JSON: {"name", "events": member names}. Binary: name, u64 member count, member identities.

#include <span>
#include <string>
#include <vector>
#include <memory>

#include "persistence/ISerializable.h"
#include "render/References.h"

namespace velloran {

class Event;

class EventGroup : public ISerializable {
public:
    EventGroup() = default;
    explicit EventGroup(JsonValue& value);  // "name" only; members through resolveMembers
    explicit EventGroup(BinaryReader& in);  // name and member identities; then remapReferences
    EventGroup(std::string name, std::vector<Event*> events);

    JsonValue toJson(bool projectFiles) override;
    void writeBinary(BinaryWriter& out) override;
    void fromJson(JsonValue& value) override;
    void readBinary(BinaryReader& in) override;

    // Appends one member per name of the JSON "events" array that names an event.
    void resolveMembers(JsonValue& value, const NameMap<Event>& events);
    // Replaces the member identities read by readBinary with events; unknown ones are dropped.
    void remapReferences(const IdentityMap<Event>& events);
    // Gives a group event the group's length, starting at 0 (nothing for an empty group).
    void assignSpan(Event& event) const;
    // Removes every occurrence of `event` (for an event leaving the project).
    void removeMember(const Event* event);
    // The smallest start beat among the members (0 for an empty group).
    float baseBeat() const;

    std::string name;
    std::vector<Event*> events;  // not owned; the same event may appear more than once
    bool cycleReported = false;  // a render found this group inside itself (reported once)

private:
    std::vector<uint64_t> storedMembers_;
};

// Groups that render themselves, directly or through nested group events: one line per cycle
// ("Event group cycle: a -> b -> a"), empty when there is none. Rendering also guards its depth.
std::vector<std::string> findGroupCycles(std::span<const std::unique_ptr<EventGroup>> groups);

// For a project just loaded: writes each cycle's line to standard error and marks the groups
// on it as reported, so rendering (which draws nothing for the inner group event) stays quiet.
// Returns the lines it wrote.
std::vector<std::string> reportGroupCycles(std::span<const std::unique_ptr<EventGroup>> groups);

}  // namespace velloran
