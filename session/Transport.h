#pragma once
// Playback transport: the clock advance, play/pause, seeking, the beat steps, the cue, the loop
// rule and the fullscreen toggle. The tick source, the music and the window are interfaces so
// the transport runs the same against SDL and against the fakes of the tests.

#include <cstdint>

#include "project/Tempo.h"

namespace velloran {

struct ShellState;

// Millisecond tick count (SDL_GetTicks in the program).
class TickSource {
public:
    virtual ~TickSource() = default;
    virtual uint32_t ticks() = 0;
};

// The soundtrack's transport (the mixer's music channel in the program).
class MusicControl {
public:
    virtual ~MusicControl() = default;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void setPositionSeconds(double seconds) = 0;
};

// The main window's fullscreen switch.
class WindowControl {
public:
    virtual ~WindowControl() = default;
    virtual void setFullscreenDesktop(bool fullscreen) = 0;
    virtual void setResizable(bool resizable) = 0;
};

class Transport {
public:
    Transport(ShellState& shell, TickSource& ticks, MusicControl& music, WindowControl* window = nullptr);

    // The project whose tempo drives the clock; replaced when a project is loaded.
    void setTempo(Tempo* tempo) { tempo_ = tempo ? tempo : &fallbackTempo_; }
    Tempo* tempo() const { return tempo_; }

    // Once per frame: the beat follows the tick count unless paused. Returns the beat.
    float advanceClock();
    // Once per frame after the advance: past the loop event's end, jump to its start.
    void applyLoopRule();

    void togglePlay();
    void seekToBeat(float beat);
    void stepBack(float step);
    void stepForward(float step);
    void jumpToCue();
    void toggleFullscreen();

    // Makes the current tick count the music's start (after the music was started from 0).
    void restartClock();
    // A new soundtrack was just started from its beginning: it goes on from the current beat,
    // and stays paused if playback is, so the picture neither jumps nor runs on.
    void soundtrackStarted();

private:
    int32_t msOfBeat(float beat) const;

    ShellState& shell_;
    TickSource& ticks_;
    MusicControl& music_;
    WindowControl* window_;
    Tempo* tempo_ = nullptr;
    Tempo fallbackTempo_;
};

// The program's transport, set up at start-up; the editor and the key table call through it.
Transport& transport();
bool hasTransport();
void setTransport(Transport* transport);

}  // namespace velloran
