/*
 * Turns messages into bytes and bytes back into messages, and keeps the keys of one track sorted
 * by row. The append functions add one whole message to the caller's buffer. The parse functions
 * look only at the front of the bytes they get and keep no state: the caller moves on by
 * Parsed::used, or calls again with more bytes after NeedMore. Sizes are checked before fields are
 * read, so a message cut off at any point counts as unfinished.
 */
#include "session/RocketProtocol.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "timeline/ControlPoint.h"

namespace velloran::rocket {

namespace {

// Shifting makes the order independent of the machine: 0x01020304 goes out as 01 02 03 04.
void appendBig32(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value >> 24));
    out.push_back(static_cast<uint8_t>(value >> 16));
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

// Needs four readable bytes; callers check the size first. Each byte is widened before the shift,
// as a plain int would run into its sign bit when the first byte is 0x80 or more.
uint32_t big32(const uint8_t* at) {
    return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | uint32_t{at[3]};
}

// A default Parsed already means NeedMore with nothing used.
Parsed need() { return Parsed{}; }

Parsed message(std::size_t used, Message m) {
    Parsed parsed;
    parsed.kind = Parsed::Kind::Message;
    parsed.used = used;
    parsed.message = std::move(m);
    return parsed;
}

// Leaves used at 0, as bad fields give no place to read on from.
Parsed invalid(std::string problem) {
    Parsed parsed;
    parsed.kind = Parsed::Kind::Invalid;
    parsed.problem = std::move(problem);
    return parsed;
}

Parsed unknown() {
    Parsed parsed;
    parsed.kind = Parsed::Kind::Unknown;
    parsed.used = 1;
    return parsed;
}

// Shared by both directions, since the row message looks the same either way.
Parsed parseSetRow(std::span<const uint8_t> bytes) {
    if (bytes.size() < 5) return need();
    Message m;
    m.command = SetRow;
    m.row = big32(bytes.data() + 1);
    return message(5, std::move(m));
}

}  // namespace

void appendSetKey(std::vector<uint8_t>& out, uint32_t track, const TrackKey& key) {
    out.push_back(SetKey);
    appendBig32(out, track);
    appendBig32(out, static_cast<uint32_t>(key.row));
    // memcpy gets at the float's bits without breaking the aliasing rules; 1.0f travels as 3f 80
    // 00 00.
    uint32_t bits = 0;
    std::memcpy(&bits, &key.value, 4);
    appendBig32(out, bits);
    out.push_back(key.interpolation);
}

void appendDeleteKey(std::vector<uint8_t>& out, uint32_t track, uint32_t row) {
    out.push_back(DeleteKey);
    appendBig32(out, track);
    appendBig32(out, row);
}

void appendGetTrack(std::vector<uint8_t>& out, std::string_view name) {
    out.push_back(GetTrack);
    appendBig32(out, static_cast<uint32_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
}

void appendSetRow(std::vector<uint8_t>& out, uint32_t row) {
    out.push_back(SetRow);
    appendBig32(out, row);
}

void appendPause(std::vector<uint8_t>& out, bool paused) {
    out.push_back(Pause);
    out.push_back(paused ? 1 : 0);
}

void appendSaveTracks(std::vector<uint8_t>& out) { out.push_back(SaveTracks); }

Parsed parseFromDemo(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return need();
    switch (bytes[0]) {
        case GetTrack: {
            if (bytes.size() < 5) return need();
            const uint32_t length = big32(bytes.data() + 1);
            // Judged as soon as the length is in, so a huge one is refused at once instead of
            // waiting for that many bytes.
            if (length == 0) return invalid("a track asked for with an empty name");
            if (length > MaxTrackNameLength) return invalid("a track name of " + std::to_string(length) + " bytes");
            // A name of 3 bytes needs 8 in all: the command, four bytes of length and the name.
            if (bytes.size() < 5 + std::size_t{length}) return need();
            Message m;
            m.command = GetTrack;
            m.name.assign(reinterpret_cast<const char*>(bytes.data() + 5), length);
            if (m.name.find('\0') != std::string::npos) return invalid("a track name holding a NUL byte");
            return message(5 + length, std::move(m));
        }
        case SetRow: return parseSetRow(bytes);
        default: return unknown();
    }
}

Parsed parseFromEditor(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return need();
    Message m;
    // The enum has uint8_t beneath it, so it can hold any byte; for an unknown one the default
    // case returns without using m.
    m.command = static_cast<Command>(bytes[0]);
    switch (bytes[0]) {
        case SetKey: {
            if (bytes.size() < 14) return need();
            m.track = big32(bytes.data() + 1);
            m.row = big32(bytes.data() + 5);
            const uint32_t bits = big32(bytes.data() + 9);
            std::memcpy(&m.value, &bits, 4);
            m.interpolation = bytes[13];
            // Checked here because TrackKeys stores the value and passes it on without another
            // look.
            if (m.interpolation >= RocketInterpolationCount)
                return invalid("a key with interpolation " + std::to_string(m.interpolation));
            return message(14, std::move(m));
        }
        case DeleteKey:
            if (bytes.size() < 9) return need();
            m.track = big32(bytes.data() + 1);
            m.row = big32(bytes.data() + 5);
            return message(9, std::move(m));
        case SetRow: return parseSetRow(bytes);
        case Pause:
            if (bytes.size() < 2) return need();
            m.paused = bytes[1] != 0;
            return message(2, std::move(m));
        case SaveTracks: return message(1, std::move(m));
        default: return unknown();
    }
}

Greeting checkGreeting(std::span<const uint8_t> received, std::string_view expected) {
    // Compares only what has arrived, so a wrong peer shows at its first differing byte: against
    // "hello, demo!", "hel" is Partial and "help" is Wrong. Bytes behind a full greeting do not
    // matter here and stay with the caller.
    const std::size_t n = std::min(received.size(), expected.size());
    if (n > 0 && std::memcmp(received.data(), expected.data(), n) != 0) return Greeting::Wrong;
    return received.size() >= expected.size() ? Greeting::Complete : Greeting::Partial;
}

void TrackKeys::set(const TrackKey& key) {
    // Finds the first key at or after the row: either the one to replace or the place to insert
    // before. That keeps one key a row in ascending order, which the searches here depend on.
    auto at = std::lower_bound(keys_.begin(), keys_.end(), key.row,
                               [](const TrackKey& k, int32_t row) { return k.row < row; });
    if (at != keys_.end() && at->row == key.row) *at = key;
    else keys_.insert(at, key);
}

void TrackKeys::remove(int32_t row) {
    auto at = std::lower_bound(keys_.begin(), keys_.end(), row, [](const TrackKey& k, int32_t r) { return k.row < r; });
    if (at != keys_.end() && at->row == row) keys_.erase(at);
}

double TrackKeys::valueAt(double row) const {
    if (keys_.empty()) return 0.0;
    const double whole = std::floor(row);
    // Finds the first key past the row, so a key exactly on the row begins the segment. With keys
    // at rows 0 and 8, row 2.5 falls between them and t is 2.5 / 8 = 0.3125.
    auto after = std::upper_bound(keys_.begin(), keys_.end(), whole,
                                  [](double r, const TrackKey& k) { return r < static_cast<double>(k.row); });
    if (after == keys_.begin()) return keys_.front().value;
    if (after == keys_.end()) return keys_.back().value;
    // Both neighbours exist once the end cases are out of the way, and as their rows differ, the
    // division below never has a zero divisor.
    const TrackKey& from = *(after - 1);
    const TrackKey& to = *after;
    // In double: an editor may send rows at both ends of the 32-bit range.
    const double t = (row - from.row) / (static_cast<double>(to.row) - from.row);
    return rocketSegmentValue(from.interpolation, from.value, to.value, t);
}

}  // namespace velloran::rocket
