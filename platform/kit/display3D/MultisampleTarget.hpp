#pragma once
// A multisampled colour (and depth-stencil) target that draws go to in place of a texture's
// framebuffer; resolve() averages its samples into that framebuffer. Multisampled buffers
// need OpenGL ES 3, which every Mesa driver gives an ES 2 context; without it there are none.
#include "kit/render/GL.hpp"

namespace nme {

class MultisampleTarget {
public:
    MultisampleTarget() = default;
    ~MultisampleTarget() { free(); }
    MultisampleTarget(const MultisampleTarget&) = delete;
    MultisampleTarget& operator=(const MultisampleTarget&) = delete;

    // The samples the driver takes for an antiAlias level (the samples asked for, 0 or 1: none),
    // at most the driver's most; 0 when it has no multisampled buffers.
    static int samplesFor(int antiAlias);

    // Makes (or keeps, when nothing changed) the buffers; samples 0 frees them. False when the
    // driver cannot make them, which leaves the target empty.
    bool configure(int width, int height, int samples, bool depthAndStencil);
    void free();
    bool active() const { return framebuffer_ != 0; }
    GLuint framebuffer() const { return framebuffer_; }
    int samples() const { return samples_; }
    // Averages the samples into `into` (a framebuffer of the same size); leaves `into` bound.
    void resolve(GLuint into) const;

private:
    GLuint framebuffer_ = 0, color_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0, samples_ = 0;
    bool depthAndStencil_ = false;
};

}  // namespace nme
