#pragma once
// Frames in flight: each is drawn into a target of its own, and read back once the GL has
// finished it, while the next frame is being drawn. The GL thus always has a frame to draw: read
// straight after its draws, a frame would keep the GL idle until its read-back was done, and
// under a software GL the read of a frame still being drawn waits for all drawing queued.

#include <GL/glew.h>

#include <cstddef>
#include <cstdint>

#include "render/FrameTarget.h"

namespace velloran {

class FrameEncoder;

// Needs a current GL context. Throws RenderFailure when a target cannot be made, the GL fails
// on a frame or a frame cannot be read back.
class FramePipeline {
public:
    FramePipeline(int width, int height);
    ~FramePipeline();
    FramePipeline(const FramePipeline&) = delete;
    FramePipeline& operator=(const FramePipeline&) = delete;

    // Binds and clears the target `frame` is drawn into. The frame drawn there before is read
    // back first and handed to `encoder` (without an encoder it is only waited for).
    void beginFrame(int64_t frame, FrameEncoder* encoder);
    // The frame begun last has all its draws.
    void endFrame(int64_t frame);

    // Reads every frame still in flight, in frame order.
    void drain(FrameEncoder* encoder);

private:
    static constexpr std::size_t Depth = 2;

    void collect(std::size_t slot, FrameEncoder* encoder);

    FrameTarget targets_[Depth];
    GLsync fences_[Depth] = {};
    int64_t frames_[Depth] = {-1, -1};
    int width_;
    int height_;
    std::size_t bytes_;
};

}  // namespace velloran
