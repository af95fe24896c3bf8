#pragma once
// What a floor keeps for the whole run (the shell's flags, the message log, the audio state, the
// open project, the editor's view state) is one object per floor. The composition root makes
// each one (the program's start-up, velloran-tool's main, a test), owns it, and makes it current
// with an `Installation` for as long as it lives: the floor's free functions reach the current
// one through `installed<T>()`, and classes the root builds take theirs by reference instead.
// A test makes fresh ones, so nothing one test leaves behind reaches the next.
//
// Installations nest: the one made last is current until it ends, then the one before it is
// again. Install on the main thread before starting anything that reads the object from another
// thread.

#include <cassert>

namespace velloran {

template <class T>
struct InstalledSlot {
    static inline T* current = nullptr;
};

template <class T>
T& installed() {
    assert(InstalledSlot<T>::current && "used before the composition root installed it");
    return *InstalledSlot<T>::current;
}

template <class T>
bool isInstalled() {
    return InstalledSlot<T>::current != nullptr;
}

template <class T>
class Installation {
public:
    explicit Installation(T& object) : previous_(InstalledSlot<T>::current) { InstalledSlot<T>::current = &object; }
    ~Installation() { InstalledSlot<T>::current = previous_; }
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

private:
    T* previous_;
};

}  // namespace velloran
