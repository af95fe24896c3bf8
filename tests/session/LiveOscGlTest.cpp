// OSC in, end to end over 127.0.0.1: liblo sends from the test, the program's socket receives,
// and the next frame acts on it.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <winsock2.h>
// Winsock closes sockets with closesocket(), so this lets sendRaw() use one spelling on both
// systems.
#define close closesocket
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <lo/lo.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Messages.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "render/Effect.h"
#include "render/ShaderProgram.h"
#include "render/ShaderSources.h"
#include "render/ShaderToySource.h"
#include "render/UniformDef.h"
#include "session/LiveControl.h"
#include "session/Transport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TransportFakes.h"
#include "timeline/Event.h"

using namespace velloran;
using namespace velloran::test;

namespace {

// Effect "fx" with uniforms "speed" (0..10) and "level" (0..1), drawn by event "intro".
std::unique_ptr<Demo> liveProject() {
    auto demo = std::make_unique<Demo>();
    // The program, effect and event refer to each other by plain pointers taken before the moves
    // below. The objects stay where they are when their unique_ptrs move into the demo.
    auto program = std::make_unique<ShaderProgram>(std::string(DefaultVertexSource), defaultFragmentSource());
    program->uniformDefs.push_back(std::make_unique<UniformDef>("speed", 0.0f, 10.0f, 1.0f));
    // The default of 0 differs from the values the tests send, 0.25 and 0.5.
    program->uniformDefs.push_back(std::make_unique<UniformDef>("level", 0.0f, 1.0f, 0.0f));
    auto effect = std::make_unique<Effect>("fx", program.get());
    demo->events.push_back(std::make_unique<Event>("intro", effect.get(), 0.0f, 64.0f));
    demo->shaders.push_back(std::move(program));
    demo->effects.push_back(std::move(effect));
    demo->live.osc = OscInSettings{0, std::nullopt};  // the system picks a free port
    return demo;
}

// Sends one datagram exactly as given. The malformed packets need this, because lo_send() builds
// well-formed ones.
void sendRaw(int port, const void* bytes, std::size_t size) {
    const auto fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    // INADDR_LOOPBACK is in host byte order, so it needs htonl() just as the port needs htons().
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(fd, static_cast<const char*>(bytes), static_cast<int>(size), 0, reinterpret_cast<sockaddr*>(&to),
           sizeof(to));
    close(fd);
}

// A project listening on a free loopback port, and a liblo address pointing at it. A message takes
// effect in a test only when framesUntil() runs an update, so the pattern is to send, run frames
// until something shows, then check.
class LiveOsc : public ::testing::Test {
protected:
    void SetUp() override {
        // shell() is shared by the whole process, so both beats are set anew for each test. They
        // differ from each other and from 0, which lets a test tell a cue from a seek to the start
        // or from no move.
        shell().currentBeat = 8.0f;
        shell().cueBeat = 4.0f;
        demo = liveProject();
        transport.setTempo(&demo->tempo);
        // Opens the socket. The port was left to the system, so oscPort() can be asked only after
        // this.
        live.update(*demo, transport);
        ASSERT_TRUE(live.oscOpen()) << live.oscState();
        to = lo_address_new("127.0.0.1", std::to_string(live.oscPort()).c_str());
    }
    void TearDown() override {
        lo_address_free(to);
    }
    // Frames until `done` holds (the socket's thread needs a moment), at most two seconds.
    template <class Done>
    bool framesUntil(Done done) {
        return waitFor(
            [&] {
                live.update(*demo, transport);
                return done();
            },
            std::chrono::milliseconds(2000));
    }
    uint64_t received() const { return live.statistics().received; }
    // True when a listed problem contains `part`, so tests need not spell out whole lines.
    bool listed(const std::string& part) const {
        return std::any_of(live.problems().begin(), live.problems().end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }

    // Comes before `cd`, whose initializer uses its path. The test of refused commands later
    // expects this directory to be empty.
    ScratchDir scratch;
    WorkingDirectory cd{scratch.path()};
    FakeTicks ticks;
    FakeMusic music;
    // Holds on to the two fakes, so they are declared before it.
    Transport transport{shell(), ticks, music};
    std::unique_ptr<Demo> demo;
    LiveControl live;
    lo_address to = nullptr;
};

}  // namespace

TEST_F(LiveOsc, EveryAddressActsAtTheNextFrame) {
    lo_send(to, "/velloran/uniform/fx/speed", "f", 3.5f);
    lo_send(to, "/velloran/variable/intro/level", "f", 0.25f);
    // Counting both messages first means the checks below do not depend on which frame took them
    // in.
    ASSERT_TRUE(framesUntil([&] { return received() == 2; }));
    ASSERT_NE(live.values().uniform("fx", "speed"), nullptr);
    EXPECT_FLOAT_EQ(live.values().uniform("fx", "speed")->value, 3.5f);
    // The value remembers the beat it came in at, here the 8 that SetUp() put the playhead on.
    EXPECT_FLOAT_EQ(live.values().uniform("fx", "speed")->sinceBeat, 8.0f);
    ASSERT_NE(live.values().variable("intro", "level"), nullptr);
    EXPECT_FLOAT_EQ(live.values().variable("intro", "level")->value, 0.25f);
    // The demo points at the live values instead of holding a copy.
    EXPECT_EQ(demo->liveValues, &live.values());

    lo_send(to, "/velloran/pause", "");
    ASSERT_TRUE(framesUntil([&] { return demo->tempo.paused; }));
    lo_send(to, "/velloran/play", "f", 0.0f);  // a controller's button let go: nothing
    lo_send(to, "/velloran/play", "f", 1.0f);
    // Five is the two values, one pause and two plays: the play with 0 counts as received though
    // it does nothing.
    ASSERT_TRUE(framesUntil([&] { return received() == 5; }));
    EXPECT_FALSE(demo->tempo.paused);

    lo_send(to, "/velloran/seek", "f", 20.0f);
    ASSERT_TRUE(framesUntil([&] { return shell().currentBeat == 20.0f; }));
    lo_send(to, "/velloran/seek", "i", -3);  // whole numbers do; before the start is the start
    ASSERT_TRUE(framesUntil([&] { return shell().currentBeat == 0.0f; }));
    // Jumps to the cue beat from SetUp(), 4, which neither seek above went to.
    lo_send(to, "/velloran/cue", "");
    ASSERT_TRUE(framesUntil([&] { return shell().currentBeat == 4.0f; }));

    // A bundle's messages act like single ones.
    lo_bundle bundle = lo_bundle_new(LO_TT_IMMEDIATE);
    lo_message first = lo_message_new(), second = lo_message_new();
    lo_message_add_float(first, 7.0f);
    lo_message_add_float(second, 0.5f);
    lo_bundle_add_message(bundle, "/velloran/uniform/fx/speed", first);
    lo_bundle_add_message(bundle, "/velloran/uniform/fx/level", second);
    lo_send_bundle(to, bundle);
    // Frees the two messages along with the bundle, so they must not be freed again.
    lo_bundle_free_recursive(bundle);
    // Waits for "level", which had no uniform value yet. "speed" still holds 3.5 from above and
    // would end the wait too soon.
    ASSERT_TRUE(framesUntil([&] { return live.values().uniform("fx", "level") != nullptr; }));
    EXPECT_FLOAT_EQ(live.values().uniform("fx", "speed")->value, 7.0f);
    const LiveStatistics stats = live.statistics();
    // The play with 0 did not count as malformed or unknown either.
    EXPECT_EQ(stats.malformed + stats.unknown + stats.dropped, 0u);
}

TEST_F(LiveOsc, MalformedAndUnknownAreDroppedCountedAndListedOnce) {
    const char notOsc[] = "hello";                                   // no address, not padded
    // Twenty bytes are sent: the address with its padding takes 16 and the type tag 4, so the
    // packet ends where the float should begin.
    const char cutShort[] = "/velloran/seek\0\0,f\0\0\0\0";          // a float tag without its float
    // Also twenty bytes: 8 for the name, 8 for the time tag and 4 for an element size of 0x40.
    // That promises 64 bytes where none follow.
    const char badBundle[] = "#bundle\0\0\0\0\0\0\0\0\1\0\0\0\x40";  // an element larger than the bundle
    // Five leaves out the string's closing zero.
    sendRaw(live.oscPort(), notOsc, 5);
    sendRaw(live.oscPort(), cutShort, 20);
    sendRaw(live.oscPort(), badBundle, 20);
    lo_send(to, "/velloran/seek", "s", "ten");      // the right address, the wrong argument
    lo_send(to, "/velloran/uniform/fx/speed", "");  // no value
    for (int i = 0; i < 3; ++i) lo_send(to, "/velloran/save", "s", "content.dat");
    lo_send(to, "/velloran/load", "");
    lo_send(to, "/velloran/uniform/nofx/speed", "f", 1.0f);  // a well-formed address naming nothing
    // Three raw packets, two with wrong arguments, three saves, one load and one address naming
    // nothing make ten.
    ASSERT_TRUE(framesUntil([&] { return received() == 10; }));

    const LiveStatistics stats = live.statistics();
    // The three raw packets, the seek with a string and the speed without a value.
    EXPECT_EQ(stats.malformed, 5u);
    // The three saves, the load and the effect that does not exist.
    EXPECT_EQ(stats.unknown, 5u);
    EXPECT_TRUE(listed("malformed OSC packet of 5 bytes"));
    EXPECT_TRUE(listed("malformed OSC bundle"));
    EXPECT_TRUE(listed("/velloran/seek ,s: expects one number"));
    EXPECT_TRUE(listed("unknown address /velloran/save"));
    EXPECT_TRUE(listed("no effect \"nofx\" . speed"));
    // The three saves are one line; nothing was saved, loaded or written, and nothing moved.
    EXPECT_EQ(std::count_if(live.problems().begin(), live.problems().end(),
                            [](const std::string& line) { return line.find("/velloran/save") != std::string::npos; }),
              1);
    // Ten messages less the two repeated saves.
    EXPECT_EQ(live.problems().size(), 8u);
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
    EXPECT_TRUE(live.values().empty());
    EXPECT_EQ(shell().currentBeat, 8.0f);
}

TEST_F(LiveOsc, PortInUseSaysSoAndTheProgramGoesOn) {
    const std::size_t before = messageLog().size();
    auto second = liveProject();
    // Asks for the port the fixture's socket already holds, which makes the second open fail.
    second->live.osc->port = live.oscPort();
    LiveControl other;
    other.update(*second, transport);
    EXPECT_FALSE(other.oscOpen());
    EXPECT_NE(other.oscState().find("OSC cannot listen on 127.0.0.1:" + std::to_string(live.oscPort())),
              std::string::npos)
        << other.oscState();
    EXPECT_NE(other.oscState().find("in use"), std::string::npos) << other.oscState();
    // The failure must also reach the message log, as its newest entry and with the same text as
    // the state line.
    ASSERT_GT(messageLog().size(), before);
    EXPECT_EQ(messageLog().snapshot().back().text, other.oscState());
    EXPECT_EQ(messageLog().snapshot().back().severity, MessageSeverity::Error);

    // The first socket still works, and the second tries again once the project asks for
    // another port.
    lo_send(to, "/velloran/uniform/fx/speed", "f", 2.0f);
    ASSERT_TRUE(framesUntil([&] { return received() == 1; }));
    // The changed setting is what prompts the second try, and 0 lets the system choose a free
    // port.
    second->live.osc->port = 0;
    other.update(*second, transport);
    EXPECT_TRUE(other.oscOpen()) << other.oscState();
}

TEST_F(LiveOsc, AnAddressOtherThanLoopbackWarns) {
    auto open = liveProject();
    open->live.osc->address = "0.0.0.0";
    LiveControl other;
    other.update(*open, transport);
    // Listening beyond loopback is allowed: the socket opens, and the warning comes on top of
    // that.
    ASSERT_TRUE(other.oscOpen()) << other.oscState();
    EXPECT_NE(other.oscState().find("other machines can drive the demo"), std::string::npos) << other.oscState();
    EXPECT_EQ(messageLog().snapshot().back().severity, MessageSeverity::Warning);
    open->live.osc.reset();  // off again: the socket closes
    other.update(*open, transport);
    EXPECT_FALSE(other.oscOpen());
}

// OSC out: the beat every frame, the playing state when it changes (and once at the start).
TEST_F(LiveOsc, OscOutSendsTheBeatEveryFrameAndThePlayingStateOnChange) {
    // A null port lets liblo pick a free one, which the settings below then ask for.
    lo_server listener = lo_server_new_with_proto(nullptr, LO_UDP, nullptr);
    ASSERT_NE(listener, nullptr);
    struct Heard {
        std::vector<std::string> paths;
        std::vector<float> beats;
    } heard;
    // Null for path and types makes this handler take every message, so an unexpected one would be
    // recorded too.
    lo_server_add_method(
        listener, nullptr, nullptr,
        [](const char* path, const char* types, lo_arg** argv, int argc, lo_message, void* data) -> int {
            auto* h = static_cast<Heard*>(data);
            h->paths.push_back(path);
            if (std::string(path) == "/velloran/beat" && argc == 1 && types[0] == 'f') h->beats.push_back(argv[0]->f);
            return 0;
        },
        &heard);
    demo->live.oscOut = OscOutSettings{"127.0.0.1", lo_server_get_port(listener)};
    auto frameAt = [&](float beat) {
        shell().currentBeat = beat;
        live.update(*demo, transport);
    };
    // The first frame sends beat 1 and the play state, the second only beat 1.5. The third sends
    // the beat and the pause, and the fourth the beat alone, since the state has not changed
    // again.
    frameAt(1.0f);
    frameAt(1.5f);
    demo->tempo.paused = true;
    frameAt(1.5f);
    frameAt(1.5f);
    // The datagrams wait in the socket until read here. The loop ends when none has come for 200
    // ms.
    while (lo_server_recv_noblock(listener, 200) > 0) {}
    lo_server_free(listener);
    EXPECT_EQ(live.oscOutState(), "Sending the beat to 127.0.0.1:" + std::to_string(demo->live.oscOut->port));
    EXPECT_EQ(heard.beats, (std::vector<float>{1.0f, 1.5f, 1.5f, 1.5f}));
    EXPECT_EQ(std::count(heard.paths.begin(), heard.paths.end(), "/velloran/play"), 1);
    EXPECT_EQ(std::count(heard.paths.begin(), heard.paths.end(), "/velloran/pause"), 1);
}
