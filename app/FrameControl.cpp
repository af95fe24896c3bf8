/*
 * Turns SDL key events and the passing of time into changes of the shared ShellState and calls on
 * the Transport. Each frame starts with beginFrame, which must run before that frame's events
 * because it clears the two key slots that keyReleased fills for the editor. A press only records
 * who owns the key; the action follows on release, through keyTable, unless a text field owned it.
 * Quitting is a flag in ShellState that the caller's loop has to check.
 */
#include "app/FrameControl.h"

#include <SDL_events.h>

#include "app/KeyTable.h"
#include "platform/ShellState.h"
#include "session/Clock.h"
#include "session/Transport.h"
#include "timeline/Event.h"

namespace velloran {

FrameControl::FrameControl(ShellState& shell, Transport& transport) : shell_(shell), transport_(transport) {}

float FrameControl::beginFrame() {
    const float beat = transport_.advanceClock();
    const Tempo& tempo = *transport_.tempo();
    // Tested on the freshly advanced beat, before the rules below can seek away from the end.
    if (endOfDemoReached(beat, tempo.endBeat, shell_.editorVisible, shell_.editorOpened)) {
        shell_.quitRequested = true;
    }
    if (!shell_.playerMode && shell_.editorOpened) applyEditorEnd();
    transport_.applyLoopRule();
    ctrlKey_ = 0;
    ctrlShiftKey_ = 0;
    // Read again instead of returning `beat`, since the end and loop rules may have sought
    // elsewhere.
    return shell_.currentBeat;
}

void FrameControl::applyEditorEnd() {
    Tempo& tempo = *transport_.tempo();
    const Event* loop = shell_.loopEvent;
    // A loop event that starts past the end beat could never be reached from there.
    const bool looping = loop && loop->startBeat < tempo.endBeat;
    switch (editorEndOfPlay(shell_.currentBeat, tempo.endBeat, !tempo.paused, looping, shell_.cueBeat)) {
        case EndOfPlay::CarryOn: break;
        case EndOfPlay::ToLoopStart: transport_.seekToBeat(loop->startBeat); break;
        case EndOfPlay::ToCue: transport_.seekToBeat(shell_.cueBeat); break;
        case EndOfPlay::Stop:
            transport_.togglePlay();
            transport_.seekToBeat(tempo.endBeat);
            break;
    }
}

FrameControl::KeyOwner FrameControl::ownerOf(int32_t keycode, uint16_t modifiers) const {
    // A hidden editor has no field with the keyboard, whatever it last reported.
    const TextFocus focus = shell_.editorVisible ? shell_.textFocus : TextFocus::None;
    // The field is asked first because both tests can claim a key: Ctrl+Left in a focused field is
    // a word move, not a scrub.
    if (isFieldKey(keycode, modifiers, focus)) return KeyOwner::Field;
    if (isShortcutKey(keycode, modifiers, shell_.playerMode)) return KeyOwner::Shortcut;
    return KeyOwner::Ui;
}

void FrameControl::keyPressed(int32_t keycode, uint16_t modifiers) {
    // A repeat keeps the owner of the first press: releasing Ctrl before Space must not hand the
    // still-held Space over to the UI.
    heldKeys_.try_emplace(keycode, ownerOf(keycode, modifiers));
}

bool FrameControl::keyboardNavigationPaused() const {
    for (const auto& [key, owner] : heldKeys_)
        if (owner != KeyOwner::Ui) return true;
    return false;
}

void FrameControl::keyReleased(int32_t keycode, uint16_t modifiers) {
    KeyOwner owner = KeyOwner::Ui;
    if (auto held = heldKeys_.find(keycode); held != heldKeys_.end()) {
        // The owner from the press counts even if focus moved since; erasing the entry lets
        // keyboard navigation resume.
        owner = held->second;
        heldKeys_.erase(held);
    } else {
        owner = ownerOf(keycode, modifiers);  // pressed before the window had the keyboard
    }
    if (owner == KeyOwner::Field) return;

    KeyContext context;
    context.playerMode = shell_.playerMode;
    context.editorVisible = shell_.editorVisible;
    context.editorOpened = shell_.editorOpened;
    context.currentBeat = shell_.currentBeat;
    context.cueBeat = shell_.cueBeat;
    const KeyActions actions = keyTable(keycode, modifiers, context);

    if (actions.quit) shell_.quitRequested = true;
    if (actions.toggleEditor) {
        // Stays set when the editor is hidden again, so from then on Escape no longer quits.
        shell_.editorOpened = true;
        shell_.editorVisible = !shell_.editorVisible;
    }
    if (actions.togglePlay) transport_.togglePlay();
    if (actions.seekTo) transport_.seekToBeat(*actions.seekTo);
    // One slot per frame: a second Ctrl key released in the same frame replaces the first.
    if (actions.ctrlKey) ctrlKey_ = *actions.ctrlKey;
    if (actions.toggleFullscreen) transport_.toggleFullscreen();
    if (actions.ctrlShiftKey) ctrlShiftKey_ = *actions.ctrlShiftKey;
}

void FrameControl::quitEvent() { shell_.quitRequested = true; }

// SDL calls a watch as the event is added, without waiting for the loop to poll, and ignores its
// return value.
int quitWatch(void*, SDL_Event* event) {
    if (event && event->type == SDL_APP_WILLENTERBACKGROUND) shell().quitRequested = true;
    return 1;
}

}  // namespace velloran
