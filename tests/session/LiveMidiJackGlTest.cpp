// MIDI in through a real MIDI system: JACK's dummy driver, started here under a private server
// name, with a virtual controller port the test plays on.
#include <gtest/gtest.h>

#include <rtmidi/RtMidi.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/MidiPorts.h"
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

constexpr const char* Jackd = "/usr/bin/jackd";

// A JACK server of this test's own; stopped (by its process id) when the test ends.
class JackServer {
public:
    // The process id in the name lets two runs of this test on one machine each have their own
    // server.
    JackServer() : name_("velloran-test-" + std::to_string(getpid())) {}
    ~JackServer() {
        // Nothing to stop when start() returned before launching, as it does when jackd is not
        // installed.
        if (!process_) return;
        ::kill(process_->pid(), SIGTERM);
        // The signal only asks the server to end, so the destructor gives it up to three seconds
        // to do so before the ChildProcess object goes.
        process_->wait(std::chrono::milliseconds(3000));
    }
    // Starts the server and opens the controller's port "knobs" on it. Returns why not, or "".
    std::string start(const std::filesystem::path& dir) {
        if (!std::filesystem::exists(Jackd)) return std::string(Jackd) + " is not installed";
        // libjack takes the server from this variable when a client names none, so it must be set
        // before any client in this process opens. It stays set after the test, and the child
        // inherits it along with the next one.
        setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
        setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        log_ = (dir / "jackd.log").string();
        // 256 frames at 48000 Hz make a cycle of about 5.3 ms, and the dummy driver keeps that
        // pace without a sound card.
        process_ = std::make_unique<ChildProcess>(
            Jackd, std::vector<std::string>{"-n", name_, "-d", "dummy", "-r", "48000", "-p", "256"}, dir, log_);
        std::string lastError;
        const bool up = waitFor(
            [&] {
                // Ends the wait early when the server has died. That leaves `up` true with no
                // controller, which is how the message below tells an exit from a timeout.
                if (!process_->running()) return true;
                // The server needs a moment before it accepts clients, so an error thrown here
                // counts as "not yet" and the next round tries with a new object.
                try {
                    auto out = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, "controller");
                    out->openVirtualPort("knobs");
                    // Handed over only once the port is open, so a non-null controller means
                    // start() succeeded.
                    controller = std::move(out);
                    return true;
                } catch (const RtMidiError& error) {
                    lastError = error.getMessage();
                    return false;
                }
            },
            std::chrono::milliseconds(8000));
        if (!controller) {
            return "jackd -d dummy did not come up (" + (up ? std::string("it exited") : lastError) +
                   "): " + readFile(log_);
        }
        return {};
    }
    // Needs a controller: call it only after start() returned "", and not between the reset and
    // the reopening further down.
    void send(std::vector<uint8_t> bytes) { controller->sendMessage(&bytes); }

    // Public so that the test can destroy the port and make it again, which is its way of pulling
    // the plug.
    std::unique_ptr<RtMidiOut> controller;

private:
    std::string name_;
    std::string log_;
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace

TEST(LiveMidiJack, AControllerPortDrivesItsBindingAndTheTransport) {
    // Declared before the server so that it outlives it: jackd runs in this directory and its log
    // lies there.
    ScratchDir scratch;
    JackServer jack;
    const std::string problem = jack.start(scratch.path());
    // A machine that cannot run jackd skips the test instead of failing it.
    if (!problem.empty()) GTEST_SKIP() << "MIDI through JACK cannot run on this machine: " << problem;

    const platform::MidiPortListing listing = platform::listMidiInputs();
    // The name is the client's and the port's joined by a colon, and the project settings below
    // use the same form.
    ASSERT_NE(std::find(listing.ports.begin(), listing.ports.end(), "controller:knobs"), listing.ports.end())
        << listing.problem;

    auto demo = std::make_unique<Demo>();
    auto program = std::make_unique<ShaderProgram>(std::string(DefaultVertexSource), defaultFragmentSource());
    program->uniformDefs.push_back(std::make_unique<UniformDef>("speed", 0.0f, 10.0f, 1.0f));
    // The effect keeps a plain pointer to the program. Moving the unique_ptr into the demo
    // afterwards leaves the program at the same address.
    demo->effects.push_back(std::make_unique<Effect>("fx", program.get()));
    demo->shaders.push_back(std::move(program));
    demo->live.midiPorts = {"controller:knobs"};
    demo->live.midiTransport = true;
    // The 1 and 7 match the bytes 0xB0, 7 sent below: a control change on the first channel,
    // controller 7.
    demo->live.bindings.push_back({{LiveSourceKind::MidiControl, "", "controller:knobs", 1, 7},
                                   {LiveTargetKind::EffectUniform, "fx", "speed"},
                                   false});
    FakeTicks ticks;
    FakeMusic music;
    Transport transport{shell(), ticks, music};
    transport.setTempo(&demo->tempo);
    LiveControl live;
    // The first update opens the ports the project lists, so nothing may be sent before it.
    live.update(*demo, transport);
    ASSERT_EQ(live.openMidiPorts(), std::vector<std::string>{"controller:knobs"}) << live.midiState();

    // A sent message arrives some time later, so each check runs frames until its effect shows,
    // for at most three seconds.
    auto framesUntil = [&](auto done) {
        return waitFor(
            [&] {
                live.update(*demo, transport);
                return done();
            },
            std::chrono::milliseconds(3000));
    };
    // 127 is the highest controller value and lands on the top of the uniform's range, 10.
    jack.send({0xB0, 7, 127});
    ASSERT_TRUE(framesUntil([&] { return live.values().uniform("fx", "speed") != nullptr; }));
    EXPECT_FLOAT_EQ(live.values().uniform("fx", "speed")->value, 10.0f);
    // 0xFC is MIDI's Stop and 0xFB, sent next, its Continue. Both are single bytes without a
    // channel.
    jack.send({0xFC});
    ASSERT_TRUE(framesUntil([&] { return demo->tempo.paused; }));
    jack.send({0xFB});
    ASSERT_TRUE(framesUntil([&] { return !demo->tempo.paused; }));

    // Unplugged, the port shows as disconnected; plugged in again, it is opened by itself and
    // drives its binding as before, without unticking and ticking it.
    jack.controller.reset();
    // The list is taken after the port has gone, so it no longer holds the name the project asks
    // for.
    live.reconnectMidi(platform::listMidiInputs().ports);
    EXPECT_TRUE(live.openMidiPorts().empty());
    EXPECT_EQ(live.disconnectedMidiPorts(), std::vector<std::string>{"controller:knobs"});
    EXPECT_NE(live.midiState().find("disconnected"), std::string::npos) << live.midiState();
    // Client and port carry the same names as before, since the project knows the port by name
    // alone.
    jack.controller = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, "controller");
    jack.controller->openVirtualPort("knobs");
    // No reconnectMidi() this time: plain updates must find the port, and three recheck intervals
    // leave room for a late one.
    ASSERT_TRUE(waitFor(
        [&] {
            live.update(*demo, transport);
            return !live.openMidiPorts().empty();
        },
        LiveControl::MidiRecheckInterval * 3))
        << "the port did not reconnect by itself";
    EXPECT_TRUE(live.disconnectedMidiPorts().empty());
    // The lowest controller value gives the bottom of the range, 0, which also differs from the 10
    // set before the unplugging.
    jack.send({0xB0, 7, 0});
    ASSERT_TRUE(framesUntil([&] { return live.values().uniform("fx", "speed")->value == 0.0f; }));

    // Closing the port in the project closes it here.
    demo->live.midiPorts.clear();
    live.update(*demo, transport);
    EXPECT_TRUE(live.openMidiPorts().empty());
}
