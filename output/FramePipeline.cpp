/*
 * Draws frames into two alternating offscreen targets and reads each back only when its target is
 * needed again or at the end. A frame goes through beginFrame, its draws and endFrame, which sets
 * a fence; collect later waits for that fence, reads the pixels and submits them to the encoder.
 * The slot is the frame number modulo Depth, and -1 in frames_ marks a slot with nothing to read.
 * Call drain after the last frame: the destructor deletes the fences but reads nothing back.
 */
#include "output/FramePipeline.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "output/FrameFiles.h"
#include "output/RenderFailure.h"

namespace velloran {

FramePipeline::FramePipeline(int width, int height)
    : width_(width), height_(height), bytes_(static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(height)) {
    for (FrameTarget& target : targets_) {
        if (!target.reserve(width, height))
            throw RenderFailure("cannot make an offscreen framebuffer of " + std::to_string(width) + "x" +
                                    std::to_string(height) + " (out of GL memory?)",
                                RenderFailure::Kind::Retryable);
    }
    targets_[0].begin(width, height, PlayerBackground);
}

FramePipeline::~FramePipeline() {
    for (GLsync fence : fences_)
        if (fence) glDeleteSync(fence);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void FramePipeline::beginFrame(int64_t frame, FrameEncoder* encoder) {
    // Frame 5 goes to slot 1, where frame 3 was drawn, so frame 3 is collected before the target
    // is cleared. Frame numbers must not be negative.
    const std::size_t slot = static_cast<std::size_t>(frame % Depth);
    collect(slot, encoder);
    targets_[slot].begin(width_, height_, PlayerBackground);
    frames_[slot] = frame;
}

void FramePipeline::endFrame(int64_t frame) {
    const std::size_t slot = static_cast<std::size_t>(frame % Depth);
    fences_[slot] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // Sends the draws and the fence on to the GL, so that it works on them while the next frame is
    // prepared.
    glFlush();
}

void FramePipeline::drain(FrameEncoder* encoder) {
    std::vector<std::size_t> slots;
    for (std::size_t s = 0; s < Depth; ++s)
        if (frames_[s] >= 0) slots.push_back(s);
    // Slot order is not frame order: after frames 3 and 4, slot 0 holds 4 and slot 1 holds 3, so 3
    // has to go first.
    std::sort(slots.begin(), slots.end(), [this](std::size_t a, std::size_t b) { return frames_[a] < frames_[b]; });
    for (std::size_t s : slots) collect(s, encoder);
}

void FramePipeline::collect(std::size_t slot, FrameEncoder* encoder) {
    if (frames_[slot] < 0) return;
    if (GLsync fence = fences_[slot]) {
        // Waits in rounds of one second (the timeout is in nanoseconds); a slow frame just gets
        // another round, and only a failed wait is an error.
        GLenum waited = GL_TIMEOUT_EXPIRED;
        while (waited == GL_TIMEOUT_EXPIRED) waited = glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000);
        glDeleteSync(fence);
        // Cleared before the throw below, so the destructor does not delete the same fence again.
        fences_[slot] = nullptr;
        if (waited == GL_WAIT_FAILED)
            throw RenderFailure("the GL failed while drawing frame " + std::to_string(frames_[slot]),
                                RenderFailure::Kind::Retryable);
    }
    if (encoder) {
        std::vector<uint8_t> rows = encoder->takeBuffer();
        // A reused buffer already has this size; a new one comes empty and is allocated here.
        rows.resize(bytes_);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, targets_[slot].framebuffer());
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // RGBA is the target's own layout: the GL copies it as it is, the encoder drops the alpha.
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        if (glGetError() != GL_NO_ERROR)
            throw RenderFailure("cannot read frame " + std::to_string(frames_[slot]) + " back from the GL",
                                RenderFailure::Kind::Retryable);
        encoder->submit(frames_[slot], std::move(rows));
    }
    frames_[slot] = -1;
}

}  // namespace velloran
