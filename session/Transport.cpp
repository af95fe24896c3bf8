/*
 * Playback hangs on one anchor, startTicks: the tick count at which the music would have stood at
 * 0 ms. While playing, the beat is computed anew from it each frame, so whatever moves the beat or
 * resumes play must also move the anchor.
 */
#include "session/Transport.h"

#include <cassert>

#include "platform/ShellState.h"
#include "session/Clock.h"
#include "session/SessionState.h"
#include "timeline/Event.h"

namespace velloran {

Transport& transport() {
    Transport* current = sessionState().transport;
    assert(current && "transport used before start-up");
    return *current;
}

bool hasTransport() { return sessionState().transport != nullptr; }
void setTransport(Transport* transport) { sessionState().transport = transport; }

// The tempo starts as the transport's own fallback, so the methods need no null check.
Transport::Transport(ShellState& shell, TickSource& ticks, MusicControl& music, WindowControl* window)
    : shell_(shell), ticks_(ticks), music_(music), window_(window), tempo_(&fallbackTempo_) {}

int32_t Transport::msOfBeat(float beat) const { return musicMsOfBeat(beat, tempo_->bpm, tempo_->beatOffset); }

float Transport::advanceClock() {
    if (!tempo_->paused) {
        shell_.currentBeat = beatOfTicks(ticks_.ticks(), shell_.startTicks, tempo_->bpm, tempo_->beatOffset);
    }
    return shell_.currentBeat;
}

void Transport::applyLoopRule() {
    // The end beat itself already belongs to the jump: a loop from 4 to 8 goes back to 4 at beat
    // 8.
    const Event* loop = shell_.loopEvent;
    if (loop && shell_.currentBeat >= loop->endBeat) seekToBeat(loop->startBeat);
}

void Transport::togglePlay() {
    tempo_->paused = !tempo_->paused;
    if (!tempo_->paused) {
        // Ticks ran on during the pause; without a new anchor the beat would leap ahead by its
        // length.
        shell_.startTicks = ticks_.ticks() - static_cast<uint32_t>(msOfBeat(shell_.currentBeat));
        music_.resume();
    } else {
        music_.pause();
    }
}

void Transport::seekToBeat(float beat) {
    int32_t ms = msOfBeat(beat);
    if (ms < 0) ms = 0;
    music_.setPositionSeconds(ms / 1000.0);
    // Seeking to 4000 ms at tick 10000 puts the anchor at 6000.
    shell_.startTicks = ticks_.ticks() - static_cast<uint32_t>(ms);
    // Set directly, since a paused clock would not derive it from the anchor.
    shell_.currentBeat = beat;
}

void Transport::stepBack(float step) { seekToBeat(stepBackTarget(shell_.currentBeat, step)); }
void Transport::stepForward(float step) { seekToBeat(stepForwardTarget(shell_.currentBeat, step)); }
void Transport::jumpToCue() { seekToBeat(shell_.cueBeat); }

void Transport::toggleFullscreen() {
    if (window_) {
        if (shell_.isFullscreen) {
            window_->setFullscreenDesktop(false);
            window_->setResizable(true);
        } else {
            window_->setFullscreenDesktop(true);
            window_->setResizable(false);
        }
    }
    shell_.isFullscreen = !shell_.isFullscreen;
}

void Transport::restartClock() { shell_.startTicks = ticks_.ticks(); }

void Transport::soundtrackStarted() {
    // The seek moves the new music to the current beat; as it was just started, it must then be
    // paused again if playback is.
    seekToBeat(shell_.currentBeat);
    if (tempo_->paused) music_.pause();
}

}  // namespace velloran
