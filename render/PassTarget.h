#pragma once
// The float render target of a buffer pass: two RGBA32F textures of the render size, one holding
// the last finished frame (what readers see) while the pass draws into the other, exchanged
// after every draw. So a pass that reads itself sees its previous frame, a pass drawn later in
// the frame sees this frame's result, and one drawn earlier the previous frame's.
//
// Both textures start cleared to zero, and are cleared again when the size changes or a frame
// asks for it (frame 0). A cube target holds two float cube maps instead, drawn face by face.

#include <GL/glew.h>

namespace velloran {

class PassTarget {
public:
    PassTarget() = default;
    ~PassTarget();
    PassTarget(const PassTarget&) = delete;
    PassTarget& operator=(const PassTarget&) = delete;

    // Makes both textures `width` x `height` when they are not already; new textures are clear.
    void ensureSize(int width, int height, bool cube = false);
    // Clears both textures to zero.
    void clear();
    // Directs drawing into the texture that is not current, with blending off and every channel
    // written, over the whole target. endDraw puts back what beginDraw found and makes the new
    // frame current.
    void beginDraw();
    void endDraw();
    // Cube targets: directs drawing into face 0 .. 5 (+X, -X, +Y, -Y, +Z, -Z) between beginDraw
    // and endDraw.
    void drawFace(int face);

    GLuint current() const { return textures_[current_]; }
    bool cube() const { return cube_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    void release();

    GLuint framebuffer_ = 0;
    GLuint textures_[2] = {0, 0};
    int current_ = 0;
    bool cube_ = false;
    int width_ = 0;
    int height_ = 0;

    // What beginDraw found.
    GLint savedFramebuffer_ = 0;
    GLint savedViewport_[4] = {0, 0, 0, 0};
    GLboolean savedBlend_ = GL_FALSE;
    GLboolean savedColorMask_[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
};

}  // namespace velloran
