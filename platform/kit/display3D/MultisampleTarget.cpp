/*
 * Owns one framebuffer with a multisampled colour renderbuffer and an optional depth-stencil
 * renderbuffer. samplesFor caps a requested level at the driver's limit, and configure builds or
 * reuses the buffers for that count. resolve then blits the samples into a target framebuffer, and
 * free releases everything and zeroes the recorded size.
 */
#include "kit/display3D/MultisampleTarget.hpp"

#include <GLES3/gl3.h>

#include <algorithm>

#include "kit/render/GL.hpp"

namespace nme {

namespace {

int driverMaxSamples() {
    if (!glContextIsEs3()) return 0;  // ES 2 has no multisampled renderbuffers
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    // A limit of 1 or less means multisampling is unavailable and is reported as 0.
    return most > 1 ? most : 0;
}

}  // namespace

int MultisampleTarget::samplesFor(int antiAlias) {
    if (antiAlias < 2) return 0;
    // The limit is queried once on the first call with a level of 2 or more, so a GL context must
    // be current at that time.
    static const int most = driverMaxSamples();
    // For example, antiAlias 16 with a driver limit of 4 gives 4, and antiAlias 1 gives 0. If the
    // driver has no multisampling, the result is 0 even for 16.
    return std::min(antiAlias, most);
}

bool MultisampleTarget::configure(int width, int height, int samples, bool depthAndStencil) {
    if (samples < 2) {
        free();
        return false;
    }
    // When the buffers already match every parameter, they are kept rather than rebuilt.
    if (framebuffer_ && width == width_ && height == height_ && samples == samples_ &&
        depthAndStencil == depthAndStencil_)
        return true;
    free();
    GLint previous = 0;
    // The caller's framebuffer binding is saved so it can be restored once the new buffers are
    // attached.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glGenRenderbuffers(1, &color_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    if (depthAndStencil) {
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    }
    // Completeness is checked while the new framebuffer is still bound, before the previous
    // binding is restored.
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    if (!complete) {
        free();
        return false;
    }
    // The parameters are recorded only on success, so the reuse check never matches a failed
    // build.
    width_ = width, height_ = height, samples_ = samples, depthAndStencil_ = depthAndStencil;
    return true;
}

void MultisampleTarget::free() {
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (color_) glDeleteRenderbuffers(1, &color_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    framebuffer_ = color_ = depth_ = 0;
    // depthAndStencil_ is not reset, but the reuse check also requires framebuffer_, so a freed
    // target is always rebuilt.
    width_ = height_ = samples_ = 0;
}

void MultisampleTarget::resolve(GLuint into) const {
    if (!framebuffer_) return;
    // glBlitFramebuffer is subject to the scissor test, so the test is turned off to copy the
    // whole area. It stays off afterwards.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, into);
    // Source and destination rectangles are the same size, as a multisample resolve requires, so
    // GL_NEAREST does no scaling.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Binding GL_FRAMEBUFFER sets both the read and draw targets to `into`, leaving it bound for
    // whatever the caller does next.
    glBindFramebuffer(GL_FRAMEBUFFER, into);
}

}  // namespace nme
