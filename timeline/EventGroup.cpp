/*
 * Loads, saves and measures groups of events, and finds groups that contain themselves. Loading
 * takes two steps, because members are pointers to events kept elsewhere: first the group's own
 * record is read, then a table of the events turns names (JSON) or identities (binary) into
 * pointers. Times come from the members' beats each time they are asked for, so they follow edits
 * to the events. The cycle search at the end walks from group to group through their group events
 * and shares its result with rendering through `cycleReported`.
 */
#include "timeline/EventGroup.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/Diagnostics.h"
#include "persistence/BinaryStream.h"
#include "persistence/JsonValue.h"
#include "timeline/Event.h"

namespace velloran {

EventGroup::EventGroup(JsonValue& value) { fromJson(value); }

EventGroup::EventGroup(BinaryReader& in) { readBinary(in); }

EventGroup::EventGroup(std::string name, std::vector<Event*> events)
    : name(std::move(name)), events(std::move(events)) {}

JsonValue EventGroup::toJson(bool /*projectFiles*/) {
    JsonValue members = JsonValue::array();
    for (const Event* event : events) {
        if (event) members.append(JsonValue(event->name));
    }
    JsonValue out = JsonValue::object();
    out.member("name") = JsonValue(name);
    out.member("events") = std::move(members);
    return out;
}

void EventGroup::writeBinary(BinaryWriter& out) {
    // The count goes out before the identities, so null members are filtered first; counting
    // `events` itself could promise more identities than follow.
    std::vector<const Event*> present;
    for (const Event* event : events) {
        if (event) present.push_back(event);
    }
    out.writeString(name);
    out.writeCount(present.size());
    for (const Event* event : present) out.writeIdentity(identityOf(event));
}

void EventGroup::fromJson(JsonValue& value) {
    const JsonValue* nameValue = value.find("name");
    name = nameValue ? nameValue->toText() : std::string();
}

void EventGroup::readBinary(BinaryReader& in) {
    name = in.readString();
    const uint64_t count = in.readCheckedCount(8);
    // The group has no members from here until remapReferences, which appends the events in the
    // stored order.
    events.clear();
    storedMembers_.clear();
    storedMembers_.reserve(count);
    for (uint64_t i = 0; i < count; ++i) storedMembers_.push_back(in.readIdentity());
}

// Needs `name` already read, since the notices quote it. A missing or null "events" is accepted
// silently, and a name listed twice gives two members.
void EventGroup::resolveMembers(JsonValue& value, const NameMap<Event>& table) {
    const JsonValue* names = value.find("events");
    if (!names || names->isNull()) return;
    if (names->kind() != JsonValue::Kind::Array) {
        notice("Event group \"%s\": \"events\" is not an array; the group has no members", name.c_str());
        return;
    }
    for (const JsonValue& element : names->elements()) {
        const std::string& memberName = element.toText();
        if (Event* event = lookUp(table, memberName)) {
            events.push_back(event);
        } else {
            notice("Event group \"%s\": no event named \"%s\"; member dropped", name.c_str(), memberName.c_str());
        }
    }
}

void EventGroup::remapReferences(const IdentityMap<Event>& table) {
    for (uint64_t identity : storedMembers_) {
        if (Event* event = lookUp(table, identity)) {
            events.push_back(event);
        } else {
            notice("Event group \"%s\": a member matches no event of the project; member dropped", name.c_str());
        }
    }
    // With the identities used up, a second call appends nothing instead of doubling the members.
    storedMembers_.clear();
}

// Members spanning beats 8 to 12 and 10 to 20 have base 8 and latest end 20, so the event gets 0
// to 12.
void EventGroup::assignSpan(Event& event) const {
    if (events.empty()) return;
    float latestEnd = events.front()->endBeat;
    for (const Event* member : events) latestEnd = std::max(latestEnd, member->endBeat);
    event.startBeat = 0.0f;
    event.endBeat = latestEnd - baseBeat();
}

void EventGroup::removeMember(const Event* event) { std::erase(events, event); }

float EventGroup::baseBeat() const {
    if (events.empty()) return 0.0f;
    // Starts from a real member rather than 0, which would win over every positive start beat.
    float base = events.front()->startBeat;
    for (const Event* member : events) base = std::min(base, member->startBeat);
    return base;
}

namespace {

// Depth-first search over "group contains a group event of group X"; every edge back to a group
// on the current path closes one cycle.
class CycleFinder {
public:
    explicit CycleFinder(std::span<const std::unique_ptr<EventGroup>> groups) : groups_(groups) {}

    std::vector<std::string> run() {
        for (const auto& group : groups_) {
            if (group && state_[group.get()] == Unvisited) visit(group.get());
        }
        return std::move(cycles_);
    }

    // The groups that lie on a cycle found by run().
    const std::vector<const EventGroup*>& groupsOnCycles() const { return onCycles_; }

private:
    // Unvisited must stay first: `state_[group]` creates a missing entry with value zero, which
    // has to mean Unvisited.
    enum State { Unvisited, OnPath, Done };

    void visit(const EventGroup* group) {
        state_[group] = OnPath;
        path_.push_back(group);
        for (const Event* member : group->events) {
            if (!member || member->type != EventType::Group || !member->group) continue;
            const EventGroup* inner = member->group;
            // This reference survives the insertions made by the nested visit, as std::map never
            // moves its entries.
            State& innerState = state_[inner];
            if (innerState == OnPath) {
                report(inner);
            } else if (innerState == Unvisited) {
                visit(inner);
            }
        }
        // `path_` and the OnPath state change together, so report always finds its closing group
        // on the path. Done groups are not walked again.
        path_.pop_back();
        state_[group] = Done;
    }

    // With a, b, c on the path and c leading back to b, the line reads "b -> c -> b"; b and c are
    // marked, while a only leads there and is not.
    void report(const EventGroup* closing) {
        auto start = std::find(path_.begin(), path_.end(), closing);
        std::string line = "Event group cycle: ";
        for (auto it = start; it != path_.end(); ++it) {
            line += (*it)->name + " -> ";
            onCycles_.push_back(*it);
        }
        line += closing->name;
        cycles_.push_back(std::move(line));
    }

    std::span<const std::unique_ptr<EventGroup>> groups_;
    std::map<const EventGroup*, State> state_;
    std::vector<const EventGroup*> path_;
    std::vector<std::string> cycles_;
    std::vector<const EventGroup*> onCycles_;
};

}  // namespace

std::vector<std::string> findGroupCycles(std::span<const std::unique_ptr<EventGroup>> groups) {
    return CycleFinder(groups).run();
}

std::vector<std::string> reportGroupCycles(std::span<const std::unique_ptr<EventGroup>> groups) {
    // Kept as a named object because the marked groups are read from it after run(), which fills
    // them.
    CycleFinder finder(groups);
    const std::vector<std::string> cycles = finder.run();
    // The line holds group names, so it is passed as an argument; a percent sign in a name would
    // otherwise act as a format.
    for (const std::string& line : cycles) notice("%s", line.c_str());
    for (const auto& group : groups) {
        const auto& marked = finder.groupsOnCycles();
        if (group && std::find(marked.begin(), marked.end(), group.get()) != marked.end()) group->cycleReported = true;
    }
    return cycles;
}

}  // namespace velloran
