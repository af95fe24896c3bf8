/*
 * Manages an offscreen framebuffer that grows on demand, and the alpha masking used while a frame
 * is drawn. A frame runs begin, drawing, end, then blitToWindow; begin calls reserve for storage
 * and clearToOpaque for the starting state. `width_` and `height_` describe the allocated storage,
 * which may be larger than the frame being drawn.
 */
#include "render/FrameTarget.h"

#include <algorithm>

namespace velloran {

FrameTarget::~FrameTarget() { release(); }

void FrameTarget::release() {
    if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
    // Both renderbuffers are generated in one call, so the first name stands for the pair.
    if (renderbuffers_[0] != 0) glDeleteRenderbuffers(2, renderbuffers_);
    framebuffer_ = 0;
    renderbuffers_[0] = renderbuffers_[1] = 0;
    width_ = height_ = 0;
}

bool FrameTarget::reserve(int width, int height) {
    if (width <= 0 || height <= 0) return false;
    if (framebuffer_ != 0 && width <= width_ && height <= height_) return true;
    // Each side keeps its maximum: 800 x 600 followed by a request for 600 x 900 gives 800 x 900.
    // This must come before release, which zeroes the old size.
    const int newWidth = std::max(width, width_), newHeight = std::max(height, height_);
    release();

    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    // Errors left by earlier calls are drained, so that the glGetError below reports only this
    // setup.
    while (glGetError() != GL_NO_ERROR) {}
    glGenRenderbuffers(2, renderbuffers_);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, newWidth, newHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, newWidth, newHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers_[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderbuffers_[1]);
    // Failed storage shows up as a GL error, so both the error flag and the completeness status
    // are tested.
    const bool complete =
        glGetError() == GL_NO_ERROR && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (!complete) {
        release();
        return false;
    }
    width_ = newWidth;
    height_ = newHeight;
    return true;
}

bool FrameTarget::begin(int width, int height, const float background[3]) {
    if (!reserve(width, height)) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    clearToOpaque(background);
    return true;
}

void FrameTarget::end() {
    // Without this the alpha mask set by clearToOpaque would carry over into drawing on the
    // window.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void FrameTarget::blitToWindow(int width, int height) const {
    if (framebuffer_ == 0) return;
    // Clamped so that the copy never reads beyond the allocated storage.
    width = std::min(width, width_);
    height = std::min(height, height_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void clearToOpaque(const float background[3]) {
    // glClear obeys the colour mask, so alpha has to be writable for the clear and can be masked
    // only afterwards.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(background[0], background[1], background[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
}

}  // namespace velloran
