/*
 * Keeps a framebuffer and a pair of float textures, and flips between them so that one can be
 * sampled while the other is drawn. ensureSize must have run before beginDraw, since it creates
 * the GL objects. A frame then goes beginDraw, the draw calls (with drawFace before each face of a
 * cube target), endDraw. The index current_ ties these together: drawing goes to 1 - current_, and
 * endDraw flips it.
 */
#include "render/PassTarget.h"

#include <algorithm>

namespace velloran {

PassTarget::~PassTarget() { release(); }

// The zero checks let a target that was never sized be destroyed without any GL call. Zeroing the
// names makes a second release harmless.
void PassTarget::release() {
    if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
    if (textures_[0] != 0) glDeleteTextures(2, textures_);
    framebuffer_ = 0;
    textures_[0] = textures_[1] = 0;
    width_ = height_ = 0;
}

void PassTarget::ensureSize(int width, int height, bool cube) {
    // A zero or negative size becomes 1, so the textures always have storage to attach.
    width = std::max(1, width);
    height = std::max(1, height);
    // Returning here keeps both textures' contents, so the previous frame survives repeated calls
    // with one size.
    if (framebuffer_ != 0 && width == width_ && height == height_ && cube == cube_) return;
    release();
    const GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    GLint boundTexture = 0;
    glGetIntegerv(cube ? GL_TEXTURE_BINDING_CUBE_MAP : GL_TEXTURE_BINDING_2D, &boundTexture);
    glGenTextures(2, textures_);
    for (GLuint texture : textures_) {
        glBindTexture(target, texture);
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        if (cube) {
            for (int face = 0; face < 6; ++face)
                glTexImage2D(static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 0, GL_RGBA32F, width, height,
                             0, GL_RGBA, GL_FLOAT, nullptr);
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
        }
    }
    glBindTexture(target, static_cast<GLuint>(boundTexture));
    glGenFramebuffers(1, &framebuffer_);
    width_ = width;
    height_ = height;
    cube_ = cube;
    current_ = 0;
    // Storage allocated from a null pointer has undefined contents, so it is zeroed before a pass
    // can read it.
    clear();
}

void PassTarget::clear() {
    if (framebuffer_ == 0) return;
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    GLfloat clearColor[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
    // glClear obeys the colour mask and clear colour, so both are set here and put back
    // afterwards.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    for (GLuint texture : textures_) {
        for (int face = 0; face < (cube_ ? 6 : 1); ++face) {
            const GLenum target = cube_ ? static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : GL_TEXTURE_2D;
            glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, texture, 0);
            glClear(GL_COLOR_BUFFER_BIT);
        }
    }
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(bound));
}

void PassTarget::beginDraw() {
    // There is one set of saved values, so a second beginDraw before endDraw would overwrite them.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &savedFramebuffer_);
    glGetIntegerv(GL_VIEWPORT, savedViewport_);
    savedBlend_ = glIsEnabled(GL_BLEND);
    glGetBooleanv(GL_COLOR_WRITEMASK, savedColorMask_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
    if (!cube_)
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures_[1 - current_], 0);
    glViewport(0, 0, width_, height_);
    glDisable(GL_BLEND);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void PassTarget::drawFace(int face) {
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                           static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), textures_[1 - current_], 0);
}

void PassTarget::endDraw() {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(savedFramebuffer_));
    glViewport(savedViewport_[0], savedViewport_[1], savedViewport_[2], savedViewport_[3]);
    // beginDraw turned blending off, so only the enabled case needs restoring.
    if (savedBlend_) glEnable(GL_BLEND);
    glColorMask(savedColorMask_[0], savedColorMask_[1], savedColorMask_[2], savedColorMask_[3]);
    current_ = 1 - current_;
}

}  // namespace velloran
