// Live control without sockets or devices: MIDI bytes, OSC addresses and the bounded queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "session/LiveQueue.h"
#include "session/MidiMapping.h"
#include "session/OscRouting.h"

using namespace velloran;

namespace {

// Takes a vector so that a test can write a message as a braced list, down to the empty one, {}.
MidiMessage decode(std::vector<uint8_t> bytes) { return decodeMidi(bytes); }

}  // namespace

// Each row is one raw message and what it must decode to. The channel counts from 1 and comes from
// the low half of the status byte: 0x9F gives 15 + 1 = 16, 0x82 gives 3. Messages without a
// channel, such as start and stop, report 0.
TEST(MidiMapping, DecodesWhatDrivesValuesAndTheTransport) {
    using K = MidiMessage::Kind;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        K kind;
        int32_t channel, number, value;
    } cases[] = {
        {"control change", {0xB0, 7, 100}, K::Control, 1, 7, 100},
        {"note on, channel 16", {0x9F, 60, 64}, K::NoteOn, 16, 60, 64},
        {"note on at velocity 0 is a note off", {0x90, 60, 0}, K::NoteOff, 1, 60, 0},
        {"note off", {0x82, 61, 40}, K::NoteOff, 3, 61, 40},
        {"start", {0xFA}, K::Start, 0, 0, 0},
        {"continue", {0xFB}, K::Continue, 0, 0, 0},
        {"stop", {0xFC}, K::Stop, 0, 0, 0},
        {"cut short", {0xB0, 7}, K::Other, 0, 0, 0},
        {"a data byte with its top bit", {0xB0, 0x87, 0}, K::Other, 0, 0, 0},
        {"pitch bend", {0xE0, 0, 64}, K::Other, 1, 0, 64},
        {"clock", {0xF8}, K::Other, 0, 0, 0},
        {"running status without its status byte", {7, 100}, K::Other, 0, 0, 0},
        {"nothing", {}, K::Other, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const MidiMessage m = decode(c.bytes);
        EXPECT_EQ(m.kind, c.kind) << c.name;
        // For a message that drives nothing only the kind is a promise. The other columns of those
        // rows, such as the 1, 0, 64 of the pitch bend, are not compared.
        if (c.kind == K::Other) continue;
        EXPECT_EQ(m.channel, c.channel) << c.name;
        EXPECT_EQ(m.number, c.number) << c.name;
        EXPECT_EQ(m.value, c.value) << c.name;
    }
}

// A controller's 0..127 is spread linearly from minValue to maxValue: 127 in -2..6 gives -2 + 8 *
// 127 / 127 = 6. Notes skip the scaling, so a press gives 1 even at velocity 1, and a release
// gives 0 even where the range starts at 5.
TEST(MidiMapping, ValuesFallInTheTargetsRange) {
    struct Case {
        std::vector<uint8_t> bytes;
        float minValue, maxValue, expected;
    } cases[] = {
        {{0xB0, 1, 0}, -2.0f, 6.0f, -2.0f},
        {{0xB0, 1, 127}, -2.0f, 6.0f, 6.0f},
        {{0xB0, 1, 127}, 6.0f, -2.0f, -2.0f},  // a reversed range turns the knob round
        {{0xB5, 1, 64}, 0.0f, 127.0f, 64.0f},
        {{0x90, 60, 1}, 0.0f, 10.0f, 1.0f},  // notes drive 1 and 0 whatever the range
        {{0x80, 60, 1}, 5.0f, 10.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const auto value = midiValue(decode(c.bytes), c.minValue, c.maxValue);
        // Stops the test here on an empty result, because the next line dereferences it.
        ASSERT_TRUE(value);
        EXPECT_FLOAT_EQ(*value, c.expected) << int(c.bytes[0]) << " " << int(c.bytes[2]);
    }
    // A start message acts on the transport and carries no value, so the result is empty rather
    // than 0.
    EXPECT_FALSE(midiValue(decode({0xFA}), 0, 1));
    // The first argument is a fraction of the range, held to 0..1: 0.25 of 0..2 is 0.5, while 3.0
    // and -1.0 end at the limits 2 and 0.
    EXPECT_FLOAT_EQ(scaleToRange(0.25, 0.0f, 2.0f), 0.5f);
    EXPECT_FLOAT_EQ(scaleToRange(3.0, 0.0f, 2.0f), 2.0f);
    EXPECT_FLOAT_EQ(scaleToRange(-1.0, 0.0f, 2.0f), 0.0f);
}

// Learning turns one incoming message into a source, and matching then decides which later
// messages drive it. Both are checked together because they treat a note's release differently: it
// cannot create a binding, but it must still reach an existing one.
TEST(MidiMapping, LearnBindsWhatWasMovedAndOnlyThatDrivesIt) {
    const auto knob = learnMidiSource(decode({0xB2, 16, 90}), "nanoKONTROL2");
    ASSERT_TRUE(knob);
    EXPECT_EQ(knob->kind, LiveSourceKind::MidiControl);
    EXPECT_EQ(knob->port, "nanoKONTROL2");
    EXPECT_EQ(knob->channel, 3);
    EXPECT_EQ(knob->number, 16);
    // Status 0x99 is a note on, so the source learned is a note and not a controller.
    const auto pad = learnMidiSource(decode({0x99, 36, 100}), "pads");
    ASSERT_TRUE(pad);
    EXPECT_EQ(pad->kind, LiveSourceKind::MidiNote);
    EXPECT_FALSE(learnMidiSource(decode({0x89, 36, 0}), "pads")) << "the release of a press is not a new binding";
    EXPECT_FALSE(learnMidiSource(decode({0xFA}), "pads"));

    // An empty port matches every port, as the "any port" row below shows.
    LiveSource anyPort = *knob;
    anyPort.port.clear();
    LiveSource anyChannel = *knob;
    // Channel 0 stands for any channel. It cannot be mistaken for a real one, since decoded
    // channels start at 1.
    anyChannel.channel = 0;
    struct Case {
        const char* name;
        // A reference, so the sources above must outlive the table; they are locals of the same
        // test.
        const LiveSource& source;
        std::vector<uint8_t> bytes;
        const char* port;
        bool matches;
    } cases[] = {
        {"the same knob", *knob, {0xB2, 16, 0}, "nanoKONTROL2", true},
        {"another port", *knob, {0xB2, 16, 0}, "other", false},
        {"any port", anyPort, {0xB2, 16, 0}, "other", true},
        {"another channel", *knob, {0xB3, 16, 0}, "nanoKONTROL2", false},
        {"any channel", anyChannel, {0xB3, 16, 0}, "nanoKONTROL2", true},
        {"another controller", *knob, {0xB2, 17, 0}, "nanoKONTROL2", false},
        {"a note of that number", *knob, {0x92, 16, 9}, "nanoKONTROL2", false},
        {"the pad pressed", *pad, {0x99, 36, 1}, "pads", true},
        {"the pad let go", *pad, {0x89, 36, 1}, "pads", true},
    };
    // The row of the pad let go has to match: without it the release would not bring the bound
    // value back to 0.
    for (const Case& c : cases) EXPECT_EQ(midiSourceMatches(c.source, decode(c.bytes), c.port), c.matches) << c.name;
}

// What follows "uniform/" or "variable/" is split at its last slash, so an owner may contain
// slashes itself: "my/fx/speed" is owner "my/fx" and name "speed". If either side is empty the
// address is unknown, and so is a transport address with anything after it.
TEST(OscRouting, TheProgramsOwnAddresses) {
    using K = OscRoute::Kind;
    struct Case {
        const char* path;
        K kind;
        const char* owner;
        const char* name;
    } cases[] = {
        {"/velloran/play", K::Play, "", ""},
        {"/velloran/pause", K::Pause, "", ""},
        {"/velloran/seek", K::Seek, "", ""},
        {"/velloran/cue", K::Cue, "", ""},
        {"/velloran/uniform/fx/speed", K::Uniform, "fx", "speed"},
        {"/velloran/uniform/my/fx/speed", K::Uniform, "my/fx", "speed"},
        {"/velloran/variable/intro text/burst.hue", K::Variable, "intro text", "burst.hue"},
        {"/velloran/uniform/fx", K::Unknown, "", ""},
        {"/velloran/uniform/fx/", K::Unknown, "", ""},
        {"/velloran/uniform//speed", K::Unknown, "", ""},
        {"/velloran/play/now", K::Unknown, "", ""},
        {"/velloran/save", K::Unknown, "", ""},
        {"/1/fader1", K::Unknown, "", ""},
    };
    for (const Case& c : cases) {
        const OscRoute route = routeOscAddress(c.path);
        EXPECT_EQ(route.kind, c.kind) << c.path;
        // Owner and name must be empty for the transport kinds and for unknown addresses, so a
        // refused path leaves no half-parsed target behind.
        EXPECT_EQ(route.owner, c.owner) << c.path;
        EXPECT_EQ(route.name, c.name) << c.path;
    }
}

// A flood never grows the queue: what does not fit is refused and counted, and what was
// queued comes out in order.
TEST(LiveQueue, BoundedAndCountsWhatItDrops) {
    // Of 20 pushes the first 8 fit and the other 12 are refused. A full queue turns away the
    // newcomer and does not overwrite the oldest, which is why 0 to 7 come out below.
    BoundedQueue<int, 8> queue;
    for (int i = 0; i < 20; ++i) queue.push(i);
    EXPECT_EQ(queue.size(), 8u);
    EXPECT_EQ(queue.dropped(), 12u);
    std::vector<int> out;
    EXPECT_EQ(queue.drain([&](int v) { out.push_back(v); }), 8u);
    EXPECT_EQ(out, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    // Draining made room again, so a push after a flood is accepted.
    EXPECT_TRUE(queue.push(99));

    // One producer thread against the consumer: every value arrives once, in order, or is counted.
    BoundedQueue<int, 64> shared;
    // Far more values than the 64 places, so the producer can run into a full queue while the
    // consumer is reading.
    constexpr int Count = 200000;
    std::thread producer([&] {
        for (int i = 0; i < Count; ++i) shared.push(i);
    });
    std::vector<int> seen;
    // Each push ends up either in the queue or in the dropped count, so the two sums reach Count
    // once the producer has finished and the queue is empty.
    while (seen.size() + shared.dropped() < static_cast<std::size_t>(Count))
        shared.drain([&](int v) { seen.push_back(v); });
    producer.join();
    // The loop has already accounted for Count values, so this should find nothing. A value
    // delivered twice could still turn up here and push the sum below past Count.
    shared.drain([&](int v) { seen.push_back(v); });
    EXPECT_EQ(seen.size() + shared.dropped(), static_cast<std::size_t>(Count));
    // Sorted order alone would let equal neighbours through; together with the next check the
    // values must strictly increase, so none came twice.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());

    // 400 characters are more than the fixed text buffer takes. The text is cut to one less than
    // TextCapacity and the flag tells the reader that it was.
    LiveInput long_;
    long_.setText(std::string(400, 'a'));
    EXPECT_TRUE(long_.truncated);
    EXPECT_EQ(long_.textView().size(), LiveInput::TextCapacity - 1);
}
