/*
 * Turns the live-control settings (OSC in and out, OSC and MIDI bindings, the sync tracker) into
 * JSON and back, and into short texts for display. The project object and the binary trailer share
 * one layout, because the trailer functions wrap the JSON made and read by writeLiveSettings and
 * readLiveSettings. Reading keeps what it can: a part it can't use is left out or gets its
 * default, often with a line added to problems, and the rest is still read. Keys are therefore a
 * file format, and the writing and reading sides must change together.
 */
#include "project/LiveSettings.h"

#include <cstring>
#include <initializer_list>
#include <limits>

#include "persistence/BinaryStream.h"
#include "persistence/JsonValue.h"

namespace velloran {

namespace {

// A member of the wrong kind is treated like a missing one. The typed readers below build on this,
// so a mistyped value gives their fallback and no message.
const JsonValue* memberOfKind(const JsonValue& object, const char* key, JsonValue::Kind kind) {
    const JsonValue* value = object.find(key);
    return value && value->kind() == kind ? value : nullptr;
}

std::string textOf(const JsonValue& object, const char* key) {
    const JsonValue* value = memberOfKind(object, key, JsonValue::Kind::String);
    return value ? value->toText() : std::string();
}

// With "port": "9000" the value is a string, not an integer, so the fallback is returned; the text
// is not converted.
int32_t intOf(const JsonValue& object, const char* key, int32_t fallback) {
    const JsonValue* value = memberOfKind(object, key, JsonValue::Kind::Integral);
    return value ? value->toInt() : fallback;
}

bool boolOf(const JsonValue& object, const char* key) {
    const JsonValue* value = memberOfKind(object, key, JsonValue::Kind::Boolean);
    return value && value->toBool();
}

// These keys are both written and matched on reading, so changing one makes bindings saved under
// the old key unknown, and readBinding leaves them out.
const char* sourceKey(LiveSourceKind kind) {
    switch (kind) {
        case LiveSourceKind::Osc: return "osc";
        case LiveSourceKind::MidiControl: return "midi_cc";
        case LiveSourceKind::MidiNote: return "midi_note";
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return "osc";
}

const char* targetKey(LiveTargetKind kind) { return kind == LiveTargetKind::EventVariable ? "variable" : "uniform"; }

// The kind whose key is `key`, among `kinds`; none for a key no kind has.
template <class Kind>
std::optional<Kind> kindOfKey(const std::string& key, const char* (*keyOf)(Kind), std::initializer_list<Kind> kinds) {
    // Compares against the text keyOf writes, so there is no second table to keep in step. A kind
    // missing from `kinds` can still be saved but is not recognized on loading, so a new
    // enumerator has to be added to the caller's list too.
    for (const Kind kind : kinds)
        if (key == keyOf(kind)) return kind;
    return std::nullopt;
}

JsonValue bindingJson(const LiveBinding& binding) {
    JsonValue json = JsonValue::object();
    json.member("source") = JsonValue(sourceKey(binding.source.kind));
    // Only the fields that the source kind uses are saved. The others come back as empty text or
    // 0, because readBinding reads all of them whatever the kind is.
    if (binding.source.kind == LiveSourceKind::Osc) {
        json.member("address") = JsonValue(binding.source.address);
    } else {
        json.member("port") = JsonValue(binding.source.port);
        json.member("channel") = JsonValue(binding.source.channel);
        json.member("number") = JsonValue(binding.source.number);
    }
    json.member("target") = JsonValue(targetKey(binding.target.kind));
    json.member("owner") = JsonValue(binding.target.owner);
    json.member("name") = JsonValue(binding.target.name);
    json.member("hold") = JsonValue(binding.hold);
    return json;
}

// A binding is dropped only when it is not an object or its source or target key is unknown, since
// no kind could be chosen for it. Other missing fields are filled with empty text, 0 or false and
// the binding is kept.
std::optional<LiveBinding> readBinding(const JsonValue& json, std::size_t index, std::vector<std::string>& problems) {
    const std::string where = "live_control.bindings[" + std::to_string(index) + "]";
    if (json.kind() != JsonValue::Kind::Object) {
        problems.push_back(where + " is not an object; left out");
        return std::nullopt;
    }
    LiveBinding binding;
    const std::string source = textOf(json, "source");
    const auto sourceKind = kindOfKey<LiveSourceKind>(
        source, sourceKey, {LiveSourceKind::Osc, LiveSourceKind::MidiControl, LiveSourceKind::MidiNote});
    if (!sourceKind) {
        problems.push_back(where + ": unknown source \"" + source + "\"; left out");
        return std::nullopt;
    }
    binding.source.kind = *sourceKind;
    binding.source.address = textOf(json, "address");
    binding.source.port = textOf(json, "port");
    // 0 matches what describeSource shows as "any ch", so a binding saved without a channel is
    // shown as one for any channel.
    binding.source.channel = intOf(json, "channel", 0);
    binding.source.number = intOf(json, "number", 0);
    const std::string target = textOf(json, "target");
    const auto targetKind =
        kindOfKey<LiveTargetKind>(target, targetKey, {LiveTargetKind::EventVariable, LiveTargetKind::EffectUniform});
    if (!targetKind) {
        problems.push_back(where + ": unknown target \"" + target + "\"; left out");
        return std::nullopt;
    }
    binding.target.kind = *targetKind;
    binding.target.owner = textOf(json, "owner");
    binding.target.name = textOf(json, "name");
    binding.hold = boolOf(json, "hold");
    return binding;
}

JsonValue rocketJson(const RocketSettings& rocket) {
    JsonValue json = JsonValue::object();
    // The presence of the "serve" object is itself the setting: readRocket turns serving on when
    // it finds one, so nothing may be written here while serve is unset. The same holds for
    // "connect".
    if (rocket.serve) {
        JsonValue serve = JsonValue::object();
        serve.member("port") = JsonValue(rocket.serve->port);
        if (rocket.serve->address) serve.member("address") = JsonValue(*rocket.serve->address);
        json.member("serve") = std::move(serve);
    }
    if (rocket.connect) {
        JsonValue connect = JsonValue::object();
        connect.member("host") = JsonValue(rocket.connect->host);
        connect.member("port") = JsonValue(rocket.connect->port);
        json.member("connect") = std::move(connect);
    }
    // The default is left out and filled in again on reading. Changing DefaultRowsPerBeat would
    // therefore also change projects saved with the old default.
    if (rocket.rowsPerBeat != DefaultRowsPerBeat) json.member("rows_per_beat") = JsonValue(rocket.rowsPerBeat);
    if (!rocket.bindings.empty()) {
        JsonValue bindings = JsonValue::array();
        for (const RocketBinding& binding : rocket.bindings)
            bindings.append(
                JsonValue{{"event", binding.event}, {"variable", binding.variable}, {"track", binding.track}});
        json.member("bindings") = std::move(bindings);
    }
    return json;
}

// A port outside 1 to 65535 is replaced by the fallback without a message: 0 and 70000 both give
// the fallback, 65535 is kept.
int32_t portOf(const JsonValue& object, int32_t fallback) {
    const int32_t port = intOf(object, "port", fallback);
    return port >= 1 && port <= 65535 ? port : fallback;
}

RocketSettings readRocket(const JsonValue& json, std::vector<std::string>& problems) {
    RocketSettings rocket;
    if (json.kind() != JsonValue::Kind::Object) {
        problems.push_back("\"rocket\" is not an object; the sync tracker stays off");
        return rocket;
    }
    // An empty object is enough to turn serving on, with the port that RocketServeSettings starts
    // with. A value of another kind leaves it off without a message.
    if (const JsonValue* serve = memberOfKind(json, "serve", JsonValue::Kind::Object)) {
        RocketServeSettings settings;
        settings.port = portOf(*serve, settings.port);
        if (const JsonValue* address = memberOfKind(*serve, "address", JsonValue::Kind::String))
            settings.address = address->toText();
        rocket.serve = settings;
    }
    if (const JsonValue* connect = memberOfKind(json, "connect", JsonValue::Kind::Object)) {
        RocketConnectSettings settings;
        if (const JsonValue* host = memberOfKind(*connect, "host", JsonValue::Kind::String))
            settings.host = host->toText();
        settings.port = portOf(*connect, settings.port);
        rocket.connect = settings;
    }
    const int32_t rows = intOf(json, "rows_per_beat", DefaultRowsPerBeat);
    if (rows >= 1 && rows <= MaxRowsPerBeat) rocket.rowsPerBeat = rows;
    else problems.push_back("rocket.rows_per_beat " + std::to_string(rows) + " is out of range; 8 is used");
    if (const JsonValue* bindings = memberOfKind(json, "bindings", JsonValue::Kind::Array)) {
        for (const JsonValue& element : bindings->elements()) {
            // An element that is not an object is skipped silently, while an object without a
            // track is reported below. An empty event or variable does not stop the binding from
            // being kept.
            if (element.kind() != JsonValue::Kind::Object) continue;
            RocketBinding binding{textOf(element, "event"), textOf(element, "variable"), textOf(element, "track")};
            if (binding.track.empty()) {
                problems.push_back("a rocket binding without a track name; left out");
                continue;
            }
            rocket.bindings.push_back(std::move(binding));
        }
    }
    return rocket;
}

}  // namespace

// Adds to `project` only the parts that are set, so a project without live settings gains no
// members. readLiveSettings takes a missing member as that part being off or at its defaults.
void writeLiveSettings(const LiveSettings& settings, JsonValue& project) {
    if (settings.osc) {
        JsonValue osc = JsonValue::object();
        osc.member("port") = JsonValue(settings.osc->port);
        if (settings.osc->address) osc.member("address") = JsonValue(*settings.osc->address);
        project.member("osc") = std::move(osc);
    }
    if (settings.oscOut) {
        JsonValue out = JsonValue::object();
        out.member("host") = JsonValue(settings.oscOut->host);
        out.member("port") = JsonValue(settings.oscOut->port);
        project.member("osc_out") = std::move(out);
    }
    // Once any live control exists, all three members are written, even when one of the arrays is
    // empty.
    if (settings.hasLiveControl()) {
        JsonValue live = JsonValue::object();
        JsonValue bindings = JsonValue::array();
        for (const LiveBinding& binding : settings.bindings) bindings.append(bindingJson(binding));
        live.member("bindings") = std::move(bindings);
        JsonValue ports = JsonValue::array();
        for (const std::string& port : settings.midiPorts) ports.append(JsonValue(port));
        live.member("midi_ports") = std::move(ports);
        live.member("midi_transport") = JsonValue(settings.midiTransport);
        project.member("live_control") = std::move(live);
    }
    if (!settings.rocket.empty()) project.member("rocket") = rocketJson(settings.rocket);
}

// Each part is read independently, so a broken "osc" does not keep "osc_out" or "rocket" from
// loading. Problems are appended to the caller's list, which is not cleared here.
LiveSettings readLiveSettings(const JsonValue& project, std::vector<std::string>& problems) {
    LiveSettings settings;
    if (const JsonValue* osc = project.find("osc")) {
        if (osc->kind() != JsonValue::Kind::Object) {
            problems.push_back("\"osc\" is not an object; OSC stays off");
        } else {
            OscInSettings in;
            // The fallback is the port the new settings object already holds, so the default is
            // defined in the struct alone.
            in.port = intOf(*osc, "port", in.port);
            if (const JsonValue* address = memberOfKind(*osc, "address", JsonValue::Kind::String))
                in.address = address->toText();
            settings.osc = in;
        }
    }
    if (const JsonValue* out = project.find("osc_out")) {
        if (out->kind() != JsonValue::Kind::Object) {
            problems.push_back("\"osc_out\" is not an object; OSC out stays off");
        } else {
            OscOutSettings sender;
            if (const JsonValue* host = memberOfKind(*out, "host", JsonValue::Kind::String))
                sender.host = host->toText();
            sender.port = intOf(*out, "port", sender.port);
            settings.oscOut = sender;
        }
    }
    if (const JsonValue* rocket = project.find("rocket")) settings.rocket = readRocket(*rocket, problems);
    // Comes last because a wrong kind returns early; a part read after this block would be lost in
    // that case.
    if (const JsonValue* live = project.find("live_control")) {
        if (live->kind() != JsonValue::Kind::Object) {
            problems.push_back("\"live_control\" is not an object; no bindings read");
            return settings;
        }
        if (const JsonValue* bindings = memberOfKind(*live, "bindings", JsonValue::Kind::Array)) {
            std::size_t index = 0;
            for (const JsonValue& element : bindings->elements()) {
                if (auto binding = readBinding(element, index, problems))
                    settings.bindings.push_back(std::move(*binding));
                // Counts dropped elements as well, so the number in a message is the position in
                // the file. If element 0 is left out and element 1 is faulty too, the message
                // names bindings[1].
                ++index;
            }
        }
        // Entries that are not strings are skipped without a message; the order of the rest is
        // kept.
        if (const JsonValue* ports = memberOfKind(*live, "midi_ports", JsonValue::Kind::Array)) {
            for (const JsonValue& port : ports->elements())
                if (port.kind() == JsonValue::Kind::String) settings.midiPorts.push_back(port.toText());
        }
        settings.midiTransport = boolOf(*live, "midi_transport");
    }
    return settings;
}

// Empty settings write nothing at all, not even the tag, so a stream without the trailer stands
// for empty settings. Otherwise the tag comes first, followed by the JSON as one string.
void writeLiveTrailer(const LiveSettings& settings, BinaryWriter& out) {
    if (settings.empty()) return;
    JsonValue json = JsonValue::object();
    writeLiveSettings(settings, json);
    out.writeBytes(LiveTrailerTag, sizeof(LiveTrailerTag));
    out.writeString(json.dump(1, "  "));
}

// Reads only the string, not the tag, so the caller must already have consumed LiveTrailerTag.
// Text that is not a JSON object is reported through the reader's fail, while odd values inside a
// valid object go to problems, as they do for a project object.
LiveSettings readLiveTrailer(BinaryReader& in, std::vector<std::string>& problems) {
    const std::string text = in.readString();
    std::vector<std::string> messages;
    const JsonValue json = JsonValue::parse(text, &messages);
    if (!messages.empty()) in.fail(messages.front());
    if (json.kind() != JsonValue::Kind::Object) in.fail("its settings are not a JSON object");
    return readLiveSettings(json, problems);
}

// An empty port and channel 0 are shown as "any": control 7 with neither set gives "MIDI CC 7 any
// ch (any port)". OSC sources show the address alone.
std::string describeSource(const LiveSource& source) {
    const std::string port = source.port.empty() ? std::string("any port") : source.port;
    const std::string channel = source.channel == 0 ? std::string("any ch") : "ch " + std::to_string(source.channel);
    switch (source.kind) {
        case LiveSourceKind::Osc: return "OSC " + source.address;
        case LiveSourceKind::MidiControl:
            return "MIDI CC " + std::to_string(source.number) + " " + channel + " (" + port + ")";
        case LiveSourceKind::MidiNote:
            return "MIDI note " + std::to_string(source.number) + " " + channel + " (" + port + ")";
    }
    return {};
}

// Names the kind of owner rather than the saved key: an event variable "speed" of "Intro" gives:
// event "Intro" . speed.
std::string describeTarget(const LiveTarget& target) {
    const char* kind = target.kind == LiveTargetKind::EventVariable ? "event" : "effect";
    return std::string(kind) + " \"" + target.owner + "\" . " + target.name;
}

}  // namespace velloran
