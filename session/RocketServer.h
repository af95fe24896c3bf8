#pragma once
// Velloran as a sync tracker's editor: demos that link the tracker's client library connect
// over TCP, ask for tracks by name and get their keys; the project's tracks are the variables
// of the "Rocket tracks" event (project/RocketTracks.h).
//
// Everything happens in update, once per frame, without ever waiting: the socket never blocks,
// what a demo sends is kept until its message is whole, and what goes to it waits in a queue
// that leaves in whole messages as fast as the demo reads. A demo that stalls, floods or sends
// junk costs the frame a bounded amount of work and never changes the project: the only edit
// a demo can cause is a new, empty track it asked for.
//
// What the demo is sent, as the tracker's editor sends it:
//   - on connect the row of the playhead and whether Velloran is paused;
//   - for each track it asks for, every key, then each change of the track's keys as SET_KEY and
//     DELETE_KEY (found by comparing the keys with those it was sent, so every edit counts:
//     the Event Manager, undo, redo, an import); DELETE_KEY only for a key it was sent;
//   - play and pause as PAUSE; while paused every row change (seek, scrub) as SET_ROW, while
//     playing only jumps (the demo plays on its own clock).
// A row the demo sends moves the playhead (while playing only when the two have drifted more
// than a couple of rows apart, so the music is not restarted at every row).
// One demo is served at a time; another one is closed at once, with a line in Messages.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "project/LiveSettings.h"
#include "persistence/RocketFiles.h"

namespace velloran {

class Demo;
class Transport;
namespace platform {
class TcpListener;
class TcpStream;
}  // namespace platform

class RocketServer {
public:
    // A demo that has not greeted within this long is closed.
    static constexpr std::chrono::seconds GreetingTimeout{10};
    // Received bytes handled per frame, at most: a flood waits for the next frames.
    static constexpr std::size_t ReceiveBudget = 1 << 20;
    // A demo whose unanswered requests pile up past this (it asks and never reads) is closed.
    static constexpr std::size_t MaxPending = 16u << 20;
    // Keys queued for the demo past which no more track requests are answered this frame: a
    // demo asking for thousands of tracks is served over a few frames, none of them long.
    static constexpr std::size_t OutputBudget = 256 * 1024;
    // Rows the demo's clock may drift from ours while both play before the playhead follows.
    static constexpr int FollowTolerance = 2;

    RocketServer();
    ~RocketServer();
    RocketServer(const RocketServer&) = delete;
    RocketServer& operator=(const RocketServer&) = delete;

    // Listens as `settings` say (none: stops serving); reopens only when they changed.
    void configure(const std::optional<RocketServeSettings>& settings);
    // Once per frame, after the clock advanced: takes a demo, reads what it sent, answers, and
    // sends it what changed.
    void update(Demo& demo, Transport& transport, int rowsPerBeat);
    // Sends what the frame's edits and seeks changed, without reading: the frame loop calls it
    // once the editor has drawn, so an edit leaves in the frame it was made in.
    void sendChanges(Demo& demo, Transport& transport, int rowsPerBeat);
    // The tracker's "save" command: the demo writes its player files.
    void requestSave();

    const std::string& state() const { return state_; }  // "Serving on 127.0.0.1:1338", or why not
    bool listening() const { return listener_ != nullptr; }
    int port() const;
    bool demoConnected() const;  // greeted
    // The demo's tracks in the order it asked for them (their numbers on the wire).
    std::vector<std::string> demoTracks() const;
    std::size_t queuedBytes() const;  // not yet taken by the demo's socket
    uint64_t junkBytes() const { return junk_; }

private:
    struct Track {
        std::string name;
        std::map<int32_t, TrackKey> sent;  // what the demo holds
        uint64_t syncedRevision = 0;       // the project's revision when `sent` was last brought up to date
    };

public:
    struct Peer;

private:
    void accept();
    void receive();
    void greet(Transport& transport, int rowsPerBeat);
    void handleMessages(Demo& demo, Transport& transport, int rowsPerBeat);
    void askedForTrack(Demo& demo, const std::string& name, int rowsPerBeat);
    void followRow(Transport& transport, uint32_t row, int rowsPerBeat);
    void sendTransport(Transport& transport, int rowsPerBeat);
    void syncKeys(Demo& demo, int rowsPerBeat, bool force);
    void syncTrack(Demo& demo, uint32_t index, int rowsPerBeat);
    void flush();
    void drop(const std::string& why, bool problem);

    std::unique_ptr<platform::TcpListener> listener_;
    std::optional<RocketServeSettings> settings_;
    bool configured_ = false;
    std::string state_ = "Not serving";
    std::unique_ptr<Peer> peer_;
    uint64_t junk_ = 0;

    const Demo* project_ = nullptr;
    uint64_t syncedRevision_ = 0;
    int syncedRowsPerBeat_ = 0;
};

}  // namespace velloran
