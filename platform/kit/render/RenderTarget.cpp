/*
 * Creates and owns an offscreen GL framebuffer whose colour goes to an RGBA texture and whose
 * depth and stencil share one packed renderbuffer, and reads a framebuffer's pixels back into a
 * Surface. bind() also sets the viewport to the target's size. readFramebuffer reads whatever
 * framebuffer is bound, so callers bind the one they want first.
 */
#include "kit/render/RenderTarget.hpp"

#include <string>

#include "runtime/core/Error.hpp"

namespace nme {

// Non-positive sizes become 1, so a zero-sized request still makes a 1x1 target. The texture
// starts with undefined contents (null data) and is sampled nearest with its edges clamped.
RenderTarget::RenderTarget(int width, int height) : width_(width > 0 ? width : 1), height_(height > 0 ? height : 1) {
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &stencil_);
    glBindRenderbuffer(GL_RENDERBUFFER, stencil_);
    // One packed depth-stencil buffer is attached below both as the stencil and as the depth
    // attachment.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width_, height_);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, stencil_);
    // A throwing constructor never reaches the destructor, so the names made so far are deleted
    // here before the error is raised; framebuffer 0 is left bound.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo_);
        glDeleteRenderbuffers(1, &stencil_);
        glDeleteTextures(1, &texture_);
        rt::throwError(rt::String("cannot make an offscreen framebuffer of " + std::to_string(width_) + "x" +
                                  std::to_string(height_)));
    }
}

RenderTarget::~RenderTarget() {
    glDeleteFramebuffers(1, &fbo_);
    glDeleteRenderbuffers(1, &stencil_);
    glDeleteTextures(1, &texture_);
}

void RenderTarget::bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, width_, height_);
}

Surface readFramebuffer(int width, int height, int framebufferHeight) {
    Surface out(width, height);
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // GL's rows run bottom-up, so starting at framebufferHeight - height covers the top `height`
    // rows of the framebuffer.
    glReadPixels(0, framebufferHeight - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    for (int y = 0; y < height; ++y) {
        // Output row y takes read row height-1-y to turn the picture top-down, and each RGBA byte
        // quad is packed as ARGB: bytes 10,20,30,255 give 0xFF0A141E.
        const uint8_t* src = rgba.data() + size_t(height - 1 - y) * size_t(width) * 4;
        uint32_t* dst = out.row(y);
        for (int x = 0; x < width; ++x, src += 4)
            dst[x] = uint32_t(src[3]) << 24 | uint32_t(src[0]) << 16 | uint32_t(src[1]) << 8 | src[2];
    }
    return out;
}

}  // namespace nme
