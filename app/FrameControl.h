#pragma once
// The per-frame decisions of the frame loop that need no window: the clock advance, the
// end-of-demo and loop rules, the key table's actions and the quit requests. The frame loop
// feeds it SDL's events; the tests feed it fake ticks and keys.

#include <cstdint>
#include <map>

union SDL_Event;

namespace velloran {

struct ShellState;
class Transport;

class FrameControl {
public:
    FrameControl(ShellState& shell, Transport& transport);

    // Start of a frame: advances the clock, applies the end-of-demo and loop rules and clears
    // the keys handed to the editor. Returns this frame's beat.
    float beginFrame();
    // A pressed key (repeats included): decides, while it is held, whether it belongs to the
    // focused text field, to a shortcut, or to the UI alone.
    void keyPressed(int32_t keycode, uint16_t modifiers);
    // A released key, through the key table, unless the focused text field took it.
    void keyReleased(int32_t keycode, uint16_t modifiers);
    // The window's close request.
    void quitEvent();

    // Keys for the editor this frame (0 when none).
    int32_t ctrlKey() const { return ctrlKey_; }
    int32_t ctrlShiftKey() const { return ctrlShiftKey_; }

    // True while a held key belongs to a shortcut or to a text field: the UI's keyboard
    // navigation then stays out of this frame, so the key neither moves its focus nor presses
    // the focused button.
    bool keyboardNavigationPaused() const;

private:
    enum class KeyOwner : uint8_t { Ui, Field, Shortcut };
    // Once the editor was opened, playback past the end beat loops or stops there.
    void applyEditorEnd();
    KeyOwner ownerOf(int32_t keycode, uint16_t modifiers) const;

    ShellState& shell_;
    Transport& transport_;
    int32_t ctrlKey_ = 0;
    int32_t ctrlShiftKey_ = 0;
    std::map<int32_t, KeyOwner> heldKeys_;  // by key code, decided when the key went down
};

// SDL event watch: a request to go to the background ends the program. Returns 1 always.
int quitWatch(void* userdata, SDL_Event* event);

}  // namespace velloran
