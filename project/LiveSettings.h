#pragma once
// What a project says about live control: whether it listens for OSC and where, whether it
// sends its beat over OSC, which MIDI ports it opens, and the bindings from a controller's
// knobs or OSC addresses to effect uniforms and event variables. Saved data, edited in the
// Live Control window; the values the controllers send are runtime state (render/LiveValues.h).
//
// JSON, four optional members of the project object, written only when set, so a project that
// never used live control saves exactly as it did before:
//   "osc":          {"port": 9000} and, only when the user gave one, "address" (else 127.0.0.1)
//   "osc_out":      {"host": "127.0.0.1", "port": 9001}
//   "live_control": {"bindings": [...], "midi_ports": [...], "midi_transport": true}
//   "rocket":       {"serve": {"port": 1338, "address"}, "connect": {"host", "port"},
//                    "rows_per_beat": 8, "bindings": [{"event", "variable", "track"}]}
//                   (each member only when set: serving on, connecting on, not 8, any binding)
// A binding: {"source": "osc" | "midi_cc" | "midi_note", "address" (osc), "port", "channel",
// "number" (midi; "" = any port, 0 = any channel), "target": "variable" | "uniform", "owner"
// (event or effect name), "name" (variable or uniform name), "hold": bool}.
//
// Binary: the project record ends with its tempo floats. When any of the four is set, a
// trailer follows: the four bytes "LIVE" and a string record holding the JSON object of those
// members. Older records end at the floats, and readers that came before the trailer stop
// there too.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velloran {

class BinaryReader;
class BinaryWriter;
class Demo;
class JsonValue;

inline constexpr const char* DefaultOscAddress = "127.0.0.1";

struct OscInSettings {
    int32_t port = 9000;
    std::optional<std::string> address;  // none: 127.0.0.1
    std::string host() const { return address ? *address : std::string(DefaultOscAddress); }
    bool operator==(const OscInSettings&) const = default;
};

struct OscOutSettings {
    std::string host = DefaultOscAddress;
    int32_t port = 9001;
    bool operator==(const OscOutSettings&) const = default;
};

enum class LiveSourceKind : uint8_t { Osc, MidiControl, MidiNote };
enum class LiveTargetKind : uint8_t { EventVariable, EffectUniform };

struct LiveSource {
    LiveSourceKind kind = LiveSourceKind::Osc;
    std::string address;  // OSC address
    std::string port;     // MIDI input port name; empty = any port
    int32_t channel = 0;  // MIDI channel 1..16; 0 = any
    int32_t number = 0;   // controller or note number 0..127
    bool operator==(const LiveSource&) const = default;
};

struct LiveTarget {
    LiveTargetKind kind = LiveTargetKind::EventVariable;
    std::string owner;  // event name or effect name
    std::string name;   // variable or uniform name
    bool operator==(const LiveTarget&) const = default;
};

struct LiveBinding {
    LiveSource source;
    LiveTarget target;
    bool hold = false;  // the live value replaces the curve for as long as it is set
    bool operator==(const LiveBinding&) const = default;
};

inline constexpr int32_t DefaultRocketPort = 1338;
inline constexpr int32_t DefaultRowsPerBeat = 8;
inline constexpr int32_t MaxRowsPerBeat = 1000;

// Serving sync-tracker demos: Velloran is their editor.
struct RocketServeSettings {
    int32_t port = DefaultRocketPort;
    std::optional<std::string> address;  // none: 127.0.0.1
    std::string host() const { return address ? *address : std::string(DefaultOscAddress); }
    bool operator==(const RocketServeSettings&) const = default;
};

// Connecting to a sync-tracker editor: Velloran is its demo.
struct RocketConnectSettings {
    std::string host = DefaultOscAddress;
    int32_t port = DefaultRocketPort;
    bool operator==(const RocketConnectSettings&) const = default;
};

// An event variable driven by the editor's track `track`.
struct RocketBinding {
    std::string event;
    std::string variable;
    std::string track;
    bool operator==(const RocketBinding&) const = default;
};

struct RocketSettings {
    std::optional<RocketServeSettings> serve;
    std::optional<RocketConnectSettings> connect;
    int32_t rowsPerBeat = DefaultRowsPerBeat;  // row = beat x rows per beat
    std::vector<RocketBinding> bindings;
    bool empty() const { return !serve && !connect && rowsPerBeat == DefaultRowsPerBeat && bindings.empty(); }
    bool operator==(const RocketSettings&) const = default;
};

struct LiveSettings {
    std::optional<OscInSettings> osc;      // OSC in: off when none
    std::optional<OscOutSettings> oscOut;  // OSC out: off when none
    std::vector<LiveBinding> bindings;
    std::vector<std::string> midiPorts;  // input ports opened when the project is current
    bool midiTransport = false;          // MIDI Start / Stop / Continue play and pause
    RocketSettings rocket;               // the sync tracker, as its editor or as its demo

    bool empty() const { return !osc && !oscOut && !hasLiveControl() && rocket.empty(); }
    bool hasLiveControl() const { return !bindings.empty() || !midiPorts.empty() || midiTransport; }
    bool operator==(const LiveSettings&) const = default;
};

// Adds the set members to the project's JSON object; adds nothing for empty settings.
void writeLiveSettings(const LiveSettings& settings, JsonValue& project);
// Reads them from the project's JSON object; absent members leave the defaults. Members of the
// wrong kind read as absent; problems are appended to `problems`.
LiveSettings readLiveSettings(const JsonValue& project, std::vector<std::string>& problems);

// The binary trailer: its tag, then the settings as JSON text in a string record; nothing for
// empty settings.
inline constexpr char LiveTrailerTag[4] = {'L', 'I', 'V', 'E'};
void writeLiveTrailer(const LiveSettings& settings, BinaryWriter& out);
// Reads the trailer's settings, the reader standing just past its tag; throws LoadError when
// they cannot be read (the caller names the block).
LiveSettings readLiveTrailer(BinaryReader& in, std::vector<std::string>& problems);

// "OSC /1/fader1", "MIDI CC 7 ch 1 (port)", "MIDI note 60 (any port)".
std::string describeSource(const LiveSource& source);
// "event \"intro\" . speed", "effect \"fx\" . speed".
std::string describeTarget(const LiveTarget& target);

}  // namespace velloran
