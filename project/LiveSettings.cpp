#include "project/LiveSettings.h"

#include <cstring>
#include <initializer_list>
#include <limits>

#include "persistence/BinaryStream.h"
#include "persistence/JsonValue.h"

namespace velloran {

namespace {


const JsonValue* memberOfKind(const JsonValue& object, const char* key, JsonValue::Kind kind) {
    const JsonValue* value = object.find(key);
    return value && value->kind() == kind ? value : nullptr;
}

std::string textOf(const JsonValue& object, const char* key) {
    const JsonValue* value = memberOfKind(object, key, JsonValue::Kind::String);
    return value ? value->toText() : std::string();
}

int32_t intOf(const JsonValue& object, const char* key, int32_t fallback) {
    const JsonValue* value = memberOfKind(object, key, JsonValue::Kind::Integral);
    return value ? value->toInt() : fallback;
}

bool boolOf(const JsonValue& object, const char* key) {
    const JsonValue* value = memberOfKind(object, key, JsonValue::Kind::Boolean);
    return value && value->toBool();
}

const char* sourceKey(LiveSourceKind kind) {
    switch (kind) {
        case LiveSourceKind::Osc: return "osc";
        case LiveSourceKind::MidiControl: return "midi_cc";
        case LiveSourceKind::MidiNote: return "midi_note";
    }
    return "osc";
}

const char* targetKey(LiveTargetKind kind) { return kind == LiveTargetKind::EventVariable ? "variable" : "uniform"; }

// The kind whose key is `key`, among `kinds`; none for a key no kind has.
template <class Kind>
std::optional<Kind> kindOfKey(const std::string& key, const char* (*keyOf)(Kind), std::initializer_list<Kind> kinds) {
    for (const Kind kind : kinds)
        if (key == keyOf(kind)) return kind;
    return std::nullopt;
}

JsonValue bindingJson(const LiveBinding& binding) {
    JsonValue json = JsonValue::object();
    json.member("source") = JsonValue(sourceKey(binding.source.kind));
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

std::optional<LiveBinding> readBinding(const JsonValue& json, std::size_t index, std::vector<std::string>& problems) {
    const std::string where = "live_control.bindings[" + std::to_string(index) + "]";
    if (json.kind() != JsonValue::Kind::Object) {
        problems.push_back(where + " is not an object; left out");
        return std::nullopt;
    }
    LiveBinding binding;
    const std::string source = textOf(json, "source");
    const auto sourceKind = kindOfKey<LiveSourceKind>(source, sourceKey, {LiveSourceKind::Osc, LiveSourceKind::MidiControl, LiveSourceKind::MidiNote});
    if (!sourceKind) {
        problems.push_back(where + ": unknown source \"" + source + "\"; left out");
        return std::nullopt;
    }
    binding.source.kind = *sourceKind;
    binding.source.address = textOf(json, "address");
    binding.source.port = textOf(json, "port");
    binding.source.channel = intOf(json, "channel", 0);
    binding.source.number = intOf(json, "number", 0);
    const std::string target = textOf(json, "target");
    const auto targetKind = kindOfKey<LiveTargetKind>(target, targetKey, {LiveTargetKind::EventVariable, LiveTargetKind::EffectUniform});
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

}  // namespace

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
}

LiveSettings readLiveSettings(const JsonValue& project, std::vector<std::string>& problems) {
    LiveSettings settings;
    if (const JsonValue* osc = project.find("osc")) {
        if (osc->kind() != JsonValue::Kind::Object) {
            problems.push_back("\"osc\" is not an object; OSC stays off");
        } else {
            OscInSettings in;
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
            if (const JsonValue* host = memberOfKind(*out, "host", JsonValue::Kind::String)) sender.host = host->toText();
            sender.port = intOf(*out, "port", sender.port);
            settings.oscOut = sender;
        }
    }
    if (const JsonValue* live = project.find("live_control")) {
        if (live->kind() != JsonValue::Kind::Object) {
            problems.push_back("\"live_control\" is not an object; no bindings read");
            return settings;
        }
        if (const JsonValue* bindings = memberOfKind(*live, "bindings", JsonValue::Kind::Array)) {
            std::size_t index = 0;
            for (const JsonValue& element : bindings->elements()) {
                if (auto binding = readBinding(element, index, problems)) settings.bindings.push_back(std::move(*binding));
                ++index;
            }
        }
        if (const JsonValue* ports = memberOfKind(*live, "midi_ports", JsonValue::Kind::Array)) {
            for (const JsonValue& port : ports->elements())
                if (port.kind() == JsonValue::Kind::String) settings.midiPorts.push_back(port.toText());
        }
        settings.midiTransport = boolOf(*live, "midi_transport");
    }
    return settings;
}

void writeLiveTrailer(const LiveSettings& settings, BinaryWriter& out) {
    if (settings.empty()) return;
    JsonValue json = JsonValue::object();
    writeLiveSettings(settings, json);
    out.writeBytes(LiveTrailerTag, sizeof(LiveTrailerTag));
    out.writeString(json.dump(1, "  "));
}

LiveSettings readLiveTrailer(BinaryReader& in, std::vector<std::string>& problems) {
    const std::string text = in.readString();
    std::vector<std::string> messages;
    const JsonValue json = JsonValue::parse(text, &messages);
    if (!messages.empty()) in.fail(messages.front());
    if (json.kind() != JsonValue::Kind::Object) in.fail("its settings are not a JSON object");
    return readLiveSettings(json, problems);
}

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

std::string describeTarget(const LiveTarget& target) {
    const char* kind = target.kind == LiveTargetKind::EventVariable ? "event" : "effect";
    return std::string(kind) + " \"" + target.owner + "\" . " + target.name;
}

}  // namespace velloran
