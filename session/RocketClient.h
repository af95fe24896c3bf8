#pragma once
// Velloran as a sync tracker's demo: it connects to the tracker's editor, asks for one track per
// bound event variable (project/LiveSettings.h, RocketBinding), and while connected
//   - the editor's keys drive those variables as live values (held, like a held Live Control
//     binding; released when the connection goes), the project untouched;
//   - the editor's rows seek the playhead and its PAUSE plays and pauses;
//   - while playing, each new row is sent to the editor;
//   - the editor's save command turns each bound track into its variable's control points, one
//     edit for the history (takeEdit).
// A lost or refused connection is tried again every second, with the bindings as they are.
// Nothing blocks: the connect runs in the background and partial messages wait for their rest.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "project/EditHistory.h"
#include "project/LiveSettings.h"
#include "session/RocketProtocol.h"

namespace velloran {

class Demo;
class LiveControl;
class Transport;
namespace platform {
class TcpStream;
}

class RocketClient {
public:
    static constexpr std::chrono::milliseconds RetryInterval{1000};
    static constexpr std::chrono::seconds GreetingTimeout{10};

    RocketClient();
    ~RocketClient();
    RocketClient(const RocketClient&) = delete;
    RocketClient& operator=(const RocketClient&) = delete;

    // Connects as `settings` say (none: disconnects); reconnects only when they changed.
    void configure(const std::optional<RocketConnectSettings>& settings);
    // Once per frame, after the clock advanced. `live` receives the tracks' values (may be null).
    void update(Demo& demo, Transport& transport, LiveControl* live, const RocketSettings& settings);

    bool connected() const { return stage_ == Stage::Connected; }
    const std::string& state() const { return state_; }
    // The tracks asked for on this connection, in order, and their keys.
    const std::vector<std::string>& trackNames() const { return names_; }
    const rocket::TrackKeys* track(const std::string& name) const;
    // The edit the last save command made, once.
    std::unique_ptr<ProjectUndoStep> takeEdit() { return std::move(edit_); }

private:
    enum class Stage { Off, Waiting, Connecting, Greeting, Connected };
    void step(Demo& demo, Transport& transport, const RocketSettings& settings);
    void startConnect();
    void lose(const std::string& why);
    void receive();
    void handle(const rocket::Message& message, Demo& demo, Transport& transport, const RocketSettings& settings);
    void askForTracks(const RocketSettings& settings);
    void save(Demo& demo, const RocketSettings& settings);
    void sendRow(Transport& transport, int rowsPerBeat);
    void driveValues(LiveControl* live, const RocketSettings& settings);
    void releaseValues(LiveControl* live);
    void flush();

    std::optional<RocketConnectSettings> settings_;
    bool configured_ = false;
    Stage stage_ = Stage::Off;
    std::string state_ = "Not connected";
    std::unique_ptr<platform::TcpStream> stream_;
    std::chrono::steady_clock::time_point since_{};
    std::vector<uint8_t> in_;
    std::vector<uint8_t> out_;
    std::vector<std::string> names_;
    std::vector<rocket::TrackKeys> tracks_;
    std::vector<RocketBinding> askedBindings_;
    std::optional<uint32_t> sentRow_;
    // The variables this client gave live values, to release them.
    std::vector<std::pair<std::string, std::string>> driven_;
    bool lostReported_ = false;
    std::unique_ptr<ProjectUndoStep> edit_;
    const Demo* project_ = nullptr;
};

}  // namespace velloran
