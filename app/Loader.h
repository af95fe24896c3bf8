#pragma once
// The loader screen: a built-in picture that fills up while the project loads, and a jingle.

#include <cstdint>
#include <memory>

namespace velloran {

class AudioSample;
class Effect;
class ShaderProgram;
class Texture;

// The loader's objects never belong to a project. Start-up owns the loader; the program ends
// without destroying it (GL may be gone by then).
class Loader {
public:
    // Hides the mouse cursor, shows a black frame and builds the loader picture and sound.
    Loader();
    ~Loader();
    Loader(const Loader&) = delete;
    Loader& operator=(const Loader&) = delete;

    // One progress frame (objects read of total), then a 20 ms pause. Pending events are dropped.
    void drawFrame(uint64_t read, uint64_t total);
    // Plays the jingle; in player mode holds the finished picture for 100 more frames.
    void finish(uint64_t objectCount);

private:
    void drawProgress(uint64_t read, uint64_t total);

    std::unique_ptr<ShaderProgram> program_;
    std::unique_ptr<Texture> texture_;
    std::unique_ptr<Effect> effect_;
    std::unique_ptr<AudioSample> sample_;
};

}  // namespace velloran
