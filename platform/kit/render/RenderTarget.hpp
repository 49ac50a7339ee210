#pragma once
// An offscreen framebuffer: an RGBA texture with a stencil buffer.
#include <memory>
#include <vector>

#include "kit/raster/Surface.hpp"
#include "kit/render/GL.hpp"

namespace nme {

class RenderTarget {
public:
    RenderTarget(int width, int height);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    void bind() const;
    GLuint texture() const { return texture_; }
    GLuint framebuffer() const { return fbo_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    GLuint fbo_ = 0, texture_ = 0, stencil_ = 0;
    int width_, height_;
};

// Reads the bound framebuffer's top-left w x h pixels (rendered with row 0 at the top) into a
// premultiplied Surface.
Surface readFramebuffer(int width, int height, int framebufferHeight);

}  // namespace nme
