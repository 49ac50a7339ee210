#pragma once
// Collects textured quads that share a texture and a blend state and draws them in one call.
#include <cstddef>
#include <memory>

#include "kit/display/BlendMode.hpp"
#include "kit/geom/GeomMath.hpp"
#include "kit/render/RenderProgram.hpp"

namespace nme {

// How the GL blend stage combines a draw with what is below it.
enum class BlendState { Normal, Add, Multiply, Screen, Lighten, Darken, Subtract, Invert, Alpha, Erase, StencilOnly };

struct Quad {
    geom::Vec2 corners[4];  // top-left, top-right, bottom-right, bottom-left, in target pixels
    float u0, v0, u1, v1;
};

class QuadBatch {
public:
    void init();
    // Target size in pixels, for the projection.
    void setTarget(int width, int height);
    void add(GLuint texture, BlendState blend, const Quad& q, const geom::ColorXform& color);
    void flush();
    void setAlphaTest(float threshold);

    size_t drawCalls = 0;
    size_t quads = 0;
    QuadProgram program;
    QuadProgram fastProgram;

private:
    void applyBlend(BlendState b);
    static constexpr size_t kMaxQuads = 16384;
    // Room for a full batch of the widest vertices, written in place: nothing is cleared or
    // grown per quad.
    std::unique_ptr<float[]> vertices_;
    size_t floats_ = 0;
    GLuint vbo_ = 0, ibo_ = 0;
    GLuint texture_ = 0;
    bool fast_ = true;
    BlendState blend_ = BlendState::Normal;
    int width_ = 1, height_ = 1;
    float alphaTest_ = 0;
};

// The blend state of a blend mode; the modes that read the destination, "layer" and "shader"
// map to Normal here (the renderer composites the first two itself).
BlendState blendStateOf(BlendMode mode);

}  // namespace nme
