#pragma once
// The sync tracker's wire protocol ("Rocket"), both sides, without sockets: what each message
// looks like and how a stream of received bytes splits into messages.
//
// TCP. The demo greets with the 19 bytes "hello, synctracker!", the editor answers with the 12
// bytes "hello, demo!". Then each message is a command byte and its fields, integers 32-bit big
// endian, floats as their IEEE bits in a big-endian u32, no length prefix but GET_TRACK's name:
//   SET_KEY     0  editor -> demo  u32 track, u32 row, f32 value, u8 interpolation   14 bytes
//   DELETE_KEY  1  editor -> demo  u32 track, u32 row                                  9 bytes
//   GET_TRACK   2  demo -> editor  u32 length, the name (UTF-8, no NUL)              5 + n
//   SET_ROW     3  both            u32 row                                             5 bytes
//   PAUSE       4  editor -> demo  u8 1 paused, 0 playing                              2 bytes
//   SAVE_TRACKS 5  editor -> demo  -                                                   1 byte
// A track number is the index of its name in the order of GET_TRACK on this connection.
// Peers send each field in a write of its own, so a reader keeps what it has and waits for the
// rest; the tracker's client library reads each field with one read, so a writer sends each
// whole message in one write.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "persistence/RocketFiles.h"

namespace velloran::rocket {

inline constexpr std::string_view DemoGreeting = "hello, synctracker!";
inline constexpr std::string_view EditorGreeting = "hello, demo!";
// Longer names are refused: no demo names a track with a megabyte.
inline constexpr uint32_t MaxTrackNameLength = 4096;

enum Command : uint8_t {
    SetKey = 0,
    DeleteKey = 1,
    GetTrack = 2,
    SetRow = 3,
    Pause = 4,
    SaveTracks = 5,
};

void appendSetKey(std::vector<uint8_t>& out, uint32_t track, const TrackKey& key);
void appendDeleteKey(std::vector<uint8_t>& out, uint32_t track, uint32_t row);
void appendGetTrack(std::vector<uint8_t>& out, std::string_view name);
void appendSetRow(std::vector<uint8_t>& out, uint32_t row);
void appendPause(std::vector<uint8_t>& out, bool paused);
void appendSaveTracks(std::vector<uint8_t>& out);

struct Message {
    Command command = SetRow;
    uint32_t track = 0;
    uint32_t row = 0;
    float value = 0.0f;
    uint8_t interpolation = 0;
    bool paused = false;
    std::string name;  // GET_TRACK
};

// What the first bytes of a received stream hold.
struct Parsed {
    enum class Kind {
        NeedMore,  // a message has begun and its rest has not come yet
        Message,   // `message`, `used` bytes long
        Unknown,   // the first byte is no command this side reads: one byte to drop
        Invalid,   // a command whose fields can not be right (`problem` says why)
    };
    Kind kind = Kind::NeedMore;
    std::size_t used = 0;
    Message message;
    std::string problem;
};

// Messages an editor reads from a demo: GET_TRACK and SET_ROW.
Parsed parseFromDemo(std::span<const uint8_t> bytes);
// Messages a demo reads from an editor: SET_KEY, DELETE_KEY, SET_ROW, PAUSE, SAVE_TRACKS.
Parsed parseFromEditor(std::span<const uint8_t> bytes);

// Where a greeting stands in the bytes received so far.
enum class Greeting { Partial, Complete, Wrong };
Greeting checkGreeting(std::span<const uint8_t> received, std::string_view expected);

// The keys of one track as a demo holds them, and its value at a (fractional) row, computed
// with the client library's formulas: no keys 0, before the first key its value, at or after
// the last key its value, between keys the curve of the key at or before the row.
class TrackKeys {
public:
    void set(const TrackKey& key);
    void remove(int32_t row);  // a row without a key is left alone
    void clear() { keys_.clear(); }
    double valueAt(double row) const;
    const std::vector<TrackKey>& keys() const { return keys_; }

private:
    std::vector<TrackKey> keys_;  // by row, one key a row
};

}  // namespace velloran::rocket
