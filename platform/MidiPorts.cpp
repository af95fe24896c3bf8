#include "platform/MidiPorts.h"

#include <rtmidi/RtMidi.h>

#include <cstdlib>
#include <mutex>

namespace velloran::platform {

namespace {

constexpr const char* ClientName = "Velloran";

std::vector<RtMidi::Api> compiledApis() {
    std::vector<RtMidi::Api> apis;
    RtMidi::getCompiledApi(apis);
    return apis;
}

// Looking for MIDI ports must never start a JACK server as a side effect. Set while the program
// starts, before any thread can read the environment: setenv beside another thread's getenv
// is a crash waiting to happen.
#ifndef _WIN32
[[maybe_unused]] const bool jackServerNeverStarted = setenv("JACK_NO_START_SERVER", "1", 0) == 0;
#endif

// Clients are made, asked and closed one at a time: ports are listed on a thread of their own
// while the frame's thread opens and closes them, and the MIDI systems' client libraries are
// not safe to open and close clients from two threads at once.
std::recursive_mutex& clientMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

// An input client of `api`, or null (with `problem` set) when that system is not there.
std::unique_ptr<RtMidiIn> makeClient(RtMidi::Api api, std::string& problem) {
    try {
        return std::make_unique<RtMidiIn>(api, ClientName);
    } catch (const RtMidiError& error) {
        problem = RtMidi::getApiDisplayName(api) + ": " + error.getMessage();
        return nullptr;
    }
}

}  // namespace

class MidiInputPort::Impl {
public:
    Impl(std::unique_ptr<RtMidiIn> client, Handler handler)
        : client_(std::move(client)), handler_(std::move(handler)) {}
    ~Impl() {
        const std::lock_guard<std::recursive_mutex> lock(clientMutex());
        try {
            client_->cancelCallback();
            client_->closePort();
        } catch (const RtMidiError&) {}
        client_.reset();
    }
    void start(unsigned index) {
        client_->setCallback(&Impl::received, this);
        // Clock ticks (24 a beat), time code and sense bytes would only fill the queue.
        client_->ignoreTypes(true, true, true);
        client_->openPort(index, "input");
    }

private:
    static void received(double /*deltaSeconds*/, std::vector<unsigned char>* message, void* self) {
        if (!message || message->empty()) return;
        // The span points into RtMidi's vector and is good only during the call; a handler that
        // needs the bytes later must copy them.
        static_cast<Impl*>(self)->handler_(std::span<const uint8_t>(message->data(), message->size()));
    }
    std::unique_ptr<RtMidiIn> client_;
    Handler handler_;
};

MidiPortListing listMidiInputs() {
    const std::lock_guard<std::recursive_mutex> lock(clientMutex());
    MidiPortListing listing;
    std::vector<std::string> problems;
    bool answered = false;
    for (RtMidi::Api api : compiledApis()) {
        std::string problem;
        auto client = makeClient(api, problem);
        if (!client) {
            problems.push_back(problem);
            continue;
        }
        answered = true;
        try {
            for (unsigned i = 0; i < client->getPortCount(); ++i) listing.ports.push_back(client->getPortName(i));
        } catch (const RtMidiError& error) {
            problems.push_back(error.getMessage());
        }
    }
    if (!answered) {
        listing.problem = problems.empty() ? std::string("no MIDI system was built in") : problems.front();
        for (std::size_t i = 1; i < problems.size(); ++i) listing.problem += "; " + problems[i];
    }
    return listing;
}

MidiInputPort::MidiInputPort(std::unique_ptr<Impl> impl, std::string name)
    : impl_(std::move(impl)), name_(std::move(name)) {}
MidiInputPort::~MidiInputPort() = default;

std::unique_ptr<MidiInputPort> MidiInputPort::open(const std::string& name, Handler handler, std::string& error) {
    error.clear();
    const std::lock_guard<std::recursive_mutex> lock(clientMutex());
    for (RtMidi::Api api : compiledApis()) {
        std::string problem;
        auto client = makeClient(api, problem);
        if (!client) continue;
        try {
            for (unsigned i = 0; i < client->getPortCount(); ++i) {
                if (client->getPortName(i) != name) continue;
                auto impl = std::make_unique<Impl>(std::move(client), std::move(handler));
                impl->start(i);
                return std::unique_ptr<MidiInputPort>(new MidiInputPort(std::move(impl), name));
            }
        } catch (const RtMidiError& failure) {
            error = failure.getMessage();
            return nullptr;
        }
    }
    error = "no MIDI input port \"" + name + "\"";
    return nullptr;
}

}  // namespace velloran::platform
