#pragma once
// The framebuffer the demo is drawn into: RGBA colour with depth and stencil, the layout of the
// effects' capture textures, so every capture is a plain copy on the GPU. A window's back buffer
// has another layout (BGRX on X11), and copying from it into an RGBA texture costs some drivers
// a draw per capture; the player draws into a target and blits the finished frame to the window
// once.
//
// Alpha is kept at 1 throughout a frame, as in a back buffer without alpha, so shaders, blending
// and captures see the same values either way.

#include <GL/glew.h>

namespace velloran {

// What a frame shows behind the project: in the player, the editor's Viewport and offline renders.
inline constexpr float PlayerBackground[3] = {0.45f, 0.55f, 0.60f};

class FrameTarget {
public:
    FrameTarget() = default;
    ~FrameTarget();
    FrameTarget(const FrameTarget&) = delete;
    FrameTarget& operator=(const FrameTarget&) = delete;

    // Makes room for at least `width` x `height` (the storage only grows, so a window being
    // resized does not reallocate on every frame). False when GL cannot make the framebuffer;
    // the target then holds nothing.
    bool reserve(int width, int height);

    // Binds the target for drawing and reading and clears it to `background` with alpha 1; later
    // writes leave alpha alone. `width` x `height` as for reserve. False, with the window's
    // framebuffer still bound, when the target cannot be made.
    bool begin(int width, int height, const float background[3]);
    // Writes alpha again and binds the window's framebuffer.
    void end();
    // Copies the lower-left `width` x `height` of the target to the same place in the window's
    // back buffer.
    void blitToWindow(int width, int height) const;

    GLuint framebuffer() const { return framebuffer_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    void release();

    GLuint framebuffer_ = 0;
    GLuint renderbuffers_[2] = {0, 0};  // colour, depth + stencil
    int width_ = 0;
    int height_ = 0;
};

// Clears the bound framebuffer to `background` with alpha 1, then masks alpha out of every later
// write.
void clearToOpaque(const float background[3]);

}  // namespace velloran
