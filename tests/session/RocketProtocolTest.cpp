// The sync tracker's messages, track values and files, without sockets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "persistence/LoadError.h"
#include "persistence/RocketFiles.h"
#include "session/RocketProtocol.h"
#include "tests/session/RocketPeer.h"
#include "timeline/ControlPoint.h"

using namespace velloran;
using namespace velloran::test;

namespace {

// Takes two hex digits per byte, so "0401" becomes the bytes 4 and 1. A single digit left over at
// the end is dropped, and std::stoi throws on a pair that does not start with a hex digit.
Bytes fromHex(std::string_view text) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    return out;
}

// The client library's formulas, written out once more from the notes.
double reference(const std::vector<TrackKey>& keys, double row) {
    if (keys.empty()) return 0.0;
    std::size_t k = 0;
    bool found = false;
    // The scan keeps the last key at or before the row's floor, so the keys must be in ascending
    // rows. With keys at 4, 8 and 16, row 8.75 has floor 8 and picks the key at 8.
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i].row <= std::floor(row)) {
            k = i;
            found = true;
        }
    // Before the first key its value holds, and from the last key on the last value holds. The
    // second return also keeps keys[k + 1] below inside the list.
    if (!found) return keys.front().value;
    if (k + 1 == keys.size()) return keys.back().value;
    const TrackKey& a = keys[k];
    const TrackKey& b = keys[k + 1];
    // The fraction of the way from a to b, from the unrounded row. Two keys on the same row would
    // make the divisor zero.
    double t = (row - a.row) / (b.row - a.row);
    // The left key's interpolation shapes the whole segment: 0 holds its value, 1 is linear, 2
    // eases in and out, 3 is quadratic. From -2 at row 16 to 5 at row 20 with 2, row 17 has t =
    // 0.25, which becomes 0.15625 and gives -0.90625.
    switch (a.interpolation) {
        case 0: return a.value;
        case 1: break;
        case 2: t = t * t * (3 - 2 * t); break;
        case 3: t = std::pow(t, 2.0); break;
    }
    return a.value + (b.value - a.value) * t;
}

}  // namespace

TEST(RocketProtocol, MessagesAreTheBytesTheRealPeersSend) {
    struct Case {
        const char* name;
        Bytes bytes;
        const char* expected;
    };
    // The append functions add to a buffer they are handed, so this runs one on an empty buffer
    // and returns the bytes for the table.
    auto build = [](auto append) {
        Bytes out;
        append(out);
        return out;
    };
    // A command byte comes first, then big-endian 32-bit fields. SET_KEY reads 00, track 00000002,
    // row 00000010, value 40200000 (2.5 as a float), interpolation 00: 14 bytes. A name is sent as
    // its length and then its characters, with no terminator.
    const Case cases[] = {
        {"SET_KEY track 2 row 16 value 2.5 step", build([](Bytes& b) {
             rocket::appendSetKey(b, 2, {16, 2.5f, 0});
         }),
         "0000000002000000104020000000"},
        {"DELETE_KEY track 2 row 16", build([](Bytes& b) { rocket::appendDeleteKey(b, 2, 16); }), "010000000200000010"},
        {"SET_ROW 16", build([](Bytes& b) { rocket::appendSetRow(b, 16); }), "0300000010"},
        {"PAUSE 0", build([](Bytes& b) { rocket::appendPause(b, false); }), "0400"},
        {"PAUSE 1", build([](Bytes& b) { rocket::appendPause(b, true); }), "0401"},
        {"SAVE_TRACKS", build([](Bytes& b) { rocket::appendSaveTracks(b); }), "05"},
        {"GET_TRACK cam:x", build([](Bytes& b) { rocket::appendGetTrack(b, "cam:x"); }), "020000000563616d3a78"},
    };
    for (const Case& c : cases) EXPECT_EQ(hex(c.bytes), c.expected) << c.name;
}

TEST(RocketProtocol, EachSideReadsItsMessagesWholeOrWaitsForTheRest) {
    struct Case {
        const char* name;
        bool fromDemo;
        const char* bytes;
        rocket::Parsed::Kind kind;
    };
    using K = rocket::Parsed::Kind;
    // The same byte can be good from one side and unknown from the other: 00 is SET_KEY from an
    // editor and junk from a demo. Unknown stands for a command byte that side does not send,
    // Invalid for a known command with a bad field. The name length ffffffff is refused at once,
    // without waiting for that many bytes.
    const Case cases[] = {
        {"GET_TRACK", true, "020000000563616d3a78", K::Message},
        {"SET_ROW from a demo", true, "0300000010", K::Message},
        {"junk from a demo is one byte to skip", true, "09", K::Unknown},
        {"SET_KEY is no demo's message", true, "00", K::Unknown},
        {"an empty name", true, "0200000000", K::Invalid},
        {"a NUL in the name", true, "02000000026100", K::Invalid},
        {"a name longer than any track's", true, "02ffffffff", K::Invalid},
        {"SET_KEY", false, "0000000002000000104020000000", K::Message},
        {"DELETE_KEY", false, "010000000200000010", K::Message},
        {"PAUSE", false, "0401", K::Message},
        {"SAVE_TRACKS", false, "05", K::Message},
        {"an interpolation the library refuses", false, "0000000002000000104020000004", K::Invalid},
        {"an unknown command to a demo", false, "07", K::Unknown},
        {"GET_TRACK is no editor's message", false, "02", K::Unknown},
    };
    for (const Case& c : cases) {
        const Bytes bytes = fromHex(c.bytes);
        auto parse = [&](std::span<const uint8_t> b) {
            return c.fromDemo ? rocket::parseFromDemo(b) : rocket::parseFromEditor(b);
        };
        const rocket::Parsed whole = parse(bytes);
        EXPECT_EQ(whole.kind, c.kind) << c.name;
        // Only a whole message has a length to compare and prefixes to cut. The prefixes start at
        // zero bytes, so an empty span must also give NeedMore.
        if (c.kind != K::Message) continue;
        EXPECT_EQ(whole.used, bytes.size()) << c.name;
        // Every shorter prefix is a message begun, never a wrong one.
        for (std::size_t n = 0; n < bytes.size(); ++n)
            EXPECT_EQ(parse(std::span<const uint8_t>(bytes.data(), n)).kind, K::NeedMore) << c.name << " cut at " << n;
    }
    // The SET_KEY bytes from the table again but with interpolation 1, so that each decoded field
    // has a value other than zero.
    const rocket::Parsed key = rocket::parseFromEditor(fromHex("0000000002000000104020000001"));
    EXPECT_EQ(key.message.track, 2u);
    EXPECT_EQ(key.message.row, 16u);
    EXPECT_EQ(key.message.value, 2.5f);
    EXPECT_EQ(key.message.interpolation, 1);
    EXPECT_EQ(rocket::parseFromDemo(fromHex("020000000563616d3a78")).message.name, "cam:x");
}

// Rows are 32-bit on the wire: keys at both ends of the range still make one straight segment.
TEST(RocketInterpolation, KeysAtTheEndsOfTheRowRangeInterpolate) {
    rocket::TrackKeys track;
    track.set({INT32_MIN, -1.0f, 1});
    track.set({INT32_MAX, 1.0f, 1});
    // The distance between the two rows is 4294967295, which does not fit in 32 signed bits, so
    // the subtraction has to be done in a wider type. Row 0 lies a hair past the middle, about
    // 2.3e-10 from zero, hence a tolerance and not equality.
    EXPECT_NEAR(track.valueAt(0.0), 0.0, 1e-9);
    EXPECT_NEAR(track.valueAt(static_cast<double>(INT32_MIN) / 2), -0.5, 1e-9);
}

TEST(RocketProtocol, GreetingsArePartialCompleteOrWrong) {
    EXPECT_EQ(rocket::checkGreeting(bytesOf("hello, sync"), rocket::DemoGreeting), rocket::Greeting::Partial);
    // The byte after the greeting's 19 is the start of a next message that came in the same read.
    // It must not turn a complete greeting into a wrong one.
    EXPECT_EQ(rocket::checkGreeting(bytesOf("hello, synctracker!\x02"), rocket::DemoGreeting),
              rocket::Greeting::Complete);
    EXPECT_EQ(rocket::checkGreeting(bytesOf("GET / HTTP/1.1"), rocket::DemoGreeting), rocket::Greeting::Wrong);
}

// Every interpolation at every quarter row, in the demo's keys and in a project's PerKey list,
// against the library's formulas.
TEST(RocketInterpolation, TracksEvaluateAsTheClientLibraryDoes) {
    const std::vector<TrackKey> keys = {{4, 1.0f, 0},  {8, 3.0f, 1},  {16, -2.0f, 2},
                                        {20, 5.0f, 3}, {28, 0.5f, 1}, {30, 7.0f, 0}};
    rocket::TrackKeys track;
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) track.set(*it);  // any order
    // The keys went in backwards, so this holds only if set() keeps them sorted by row. The
    // comparisons below rely on it.
    ASSERT_EQ(track.keys(), keys);
    constexpr int RowsPerBeat = 8;
    ControlPointList list;
    list.mode = InterpolationMode::PerKey;
    for (const TrackKey& key : keys) {
        ControlPoint point;
        // Points are placed in beats: row 4 at 8 rows a beat is beat 0.5. Dividing by 8 is exact
        // in a float, so no key moves off its row.
        point.beat = static_cast<float>(key.row) / RowsPerBeat;
        point.value = key.value;
        point.interpolation = key.interpolation;
        list.points.push_back(point);
    }
    std::swap(list.points[1], list.points[4]);  // stored order does not matter
    // The range starts before the first key at 4 and ends after the last at 30, so both held ends
    // are tested too. Steps of 0.25 are exact in binary, so the loop does reach 34.
    for (double row = -2.0; row <= 34.0; row += 0.25) {
        const double expected = reference(keys, row);
        EXPECT_NEAR(track.valueAt(row), expected, 1e-12) << "row " << row;
        const float beat = static_cast<float>(row / RowsPerBeat);
        // The tolerance is wider than for the track because the beat and the result pass through
        // floats.
        EXPECT_NEAR(curveValueAt(list, 0.0f, 1.0f, beat), expected, 1e-5) << "row " << row;
    }
    rocket::TrackKeys none;
    EXPECT_EQ(none.valueAt(3.0), 0.0);
    track.remove(8);
    track.remove(9);  // a row without a key: nothing happens
    EXPECT_EQ(track.keys().size(), keys.size() - 1);
}

TEST(RocketFiles, PlayerFilesAreNamedAndLaidOutAsTheLibraryReadsThem) {
    // The base and the track's name are joined by an underscore. Bytes such as the colon and the
    // space become a dash and two upper-case hex digits, 3A and 20, while a slash stays and makes
    // a folder. Text outside ASCII is escaped byte by byte.
    EXPECT_EQ(trackFileName("sync", "cam:x"), "sync_cam-3Ax.track");
    EXPECT_EQ(trackFileName("data/sync", "fx/glow level"), "data/sync_fx/glow-20level.track");
    EXPECT_EQ(encodeTrackName("\xc3\xa9"), "-C3-A9");
    struct Case {
        const char* path;
        bool inside;
    } paths[] = {{"sync_a.track", true},    {"sync_a/b.track", true},
                 {"sync_../x.track", true}, {"sync_/../../x.track", false},
                 {"/etc/x", false},         {"..", false},
                 {"a/../b", false}};
    // What counts is a path part that is exactly two dots. "sync_.." is an ordinary folder name
    // and passes, while "a/../b" is refused although it would end up inside.
    for (const Case& c : paths) EXPECT_EQ(staysInsideFolder(c.path), c.inside) << c.path;

    const std::vector<TrackKey> keys = {{0, 0.0f, 0}, {8, 1.0f, 1}, {16, 0.5f, 2}, {24, 2.0f, 3}, {32, -1.0f, 0}};
    const Bytes file = encodeTrackFile(keys);
    // Four bytes of key count and nine for each of the five keys: row 4, value 4, interpolation 1.
    // Unlike the messages, the file is little-endian, so 1.0 reads 0000803f.
    ASSERT_EQ(file.size(), 49u);
    EXPECT_EQ(hex(file).substr(0, 44),
              "05000000"
              "00000000"
              "00000000"
              "00"
              "08000000"
              "0000803f"
              "01");
    EXPECT_EQ(decodeTrackFile(file, "t"), keys);
    Bytes shortened(file.begin(), file.end() - 1);
    EXPECT_THROW(decodeTrackFile(shortened, "t"), LoadError);
    // A count of ffffffff with no keys behind it must be refused against the bytes that are there.
    EXPECT_THROW(decodeTrackFile(fromHex("ffffffff"), "t"), LoadError);
}

TEST(RocketFiles, EditorDocumentsReadBackAndForeignOnesAreRefused) {
    RocketDocument document;
    document.rows = 256;
    // The names hold characters that XML treats specially. A raw tab or line break in an attribute
    // is read back as a space, so they survive only when written as character references. The
    // value -0.1 needs enough digits to come back as the same float.
    document.tracks = {{"cam:x", {{0, 1.5f, 1}, {12, -0.1f, 3}}}, {"a&b <\"c\">", {}}, {"tab\tline\nreturn\r", {}}};
    document.bookmarks = {4, 32};
    const RocketDocument back = readRocketDocument(writeRocketDocument(document), "doc");
    EXPECT_EQ(back.rows, 256);
    EXPECT_EQ(back.tracks, document.tracks);
    EXPECT_EQ(back.bookmarks, document.bookmarks);

    // Attributes in any order, keys out of order and a repeated row, as saved files may hold.
    const RocketDocument other = readRocketDocument(
        "<?xml version=\"1.0\"?><sync rows=\"64\"><tracks><track name=\"t\">"
        "<key interpolation=\"2\" value=\"3\" row=\"9\"/><key row=\"2\" value=\"1\" interpolation=\"0\"/>"
        "<key row=\"9\" value=\"4\" interpolation=\"1\"/></track></tracks></sync>",
        "doc");
    ASSERT_EQ(other.tracks.size(), 1u);
    // The keys come back sorted by row, and of the two for row 9 the later one in the text wins:
    // value 4, not 3.
    EXPECT_EQ(other.tracks[0].keys, (std::vector<TrackKey>{{2, 1.0f, 0}, {9, 4.0f, 1}}));
    for (const char* bad :
         {"<html/>", "<sync><tracks><track name=\"t\"><key row=\"x\" value=\"1\"/></track></tracks></sync>",
          "<sync><tracks><track name=\"t\"><key row=\"1\" value=\"1\" interpolation=\"7\"/></track></tracks></sync>",
          "<sync><tracks>", "not xml"})
        EXPECT_THROW(readRocketDocument(bad, "doc"), LoadError) << bad;
}

// Random bytes, as a hostile peer could send: each side's reader either waits, skips a byte,
// refuses, or reads a message no longer than what it was given, and never reads past it.
TEST(RocketProtocol, RandomBytesNeverReadPastWhatCame) {
    std::srand(45);
    for (int round = 0; round < 2000; ++round) {
        Bytes bytes(static_cast<std::size_t>(std::rand() % 40));
        // Seven bytes in eight are 0 to 5, the range of the command bytes, which also keeps length
        // fields small. Fully random bytes would mostly be thrown out at the first one.
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(std::rand() % 8 == 0 ? std::rand() : std::rand() % 6);
        for (bool fromDemo : {true, false}) {
            Bytes copy = bytes;  // its own allocation, so a read past it is caught
            std::size_t at = 0;
            while (at < copy.size()) {
                const std::span<const uint8_t> rest(copy.data() + at, copy.size() - at);
                const rocket::Parsed parsed = fromDemo ? rocket::parseFromDemo(rest) : rocket::parseFromEditor(rest);
                if (parsed.kind == rocket::Parsed::Kind::NeedMore || parsed.kind == rocket::Parsed::Kind::Invalid)
                    break;
                // A result of no bytes used would keep this loop at the same place for ever, so
                // skipped junk has to count as used as well.
                ASSERT_GT(parsed.used, 0u);
                ASSERT_LE(parsed.used, rest.size());
                at += parsed.used;
            }
        }
        std::vector<uint8_t> file = bytes;
        // Either a decoded file or a LoadError is fine here; an exception of another type fails
        // the test.
        try {
            decodeTrackFile(file, "random");
        } catch (const LoadError&) {}
    }
    const std::string document = writeRocketDocument({64, {{"t", {{0, 1.0f, 1}, {4, 2.0f, 0}}}}, {}});
    // The cuts start with an empty document and move on seven characters at a time, so they fall
    // inside tags, names and numbers alike.
    for (std::size_t cut = 0; cut < document.size(); cut += 7) {
        try {
            readRocketDocument(std::string_view(document).substr(0, cut), "cut");
        } catch (const LoadError&) {}
    }
}
