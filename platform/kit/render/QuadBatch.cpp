/*
 * Batches textured quads into one indexed draw for each run of quads that share texture, blend
 * state and vertex format. add writes each quad's four vertices into a CPU array. A change of
 * texture, blend state or format, a full array, a new target size or a new alpha threshold flushes
 * the pending quads first. flush uploads the vertices, picks the full or fast program, sets the GL
 * blend stage and draws. init must run with a context current before any other call, since it
 * builds both programs and the shared index buffer.
 */
#include "kit/render/QuadBatch.hpp"

#include <algorithm>
#include <iterator>

namespace nme {

namespace {
// Position, texture coordinates, multipliers, offsets; draws without offsets leave them out.
constexpr size_t kFloatsPerVertex = 12;
// Fast vertices leave out the four offset floats, giving 8 floats instead of 12.
constexpr size_t kFastFloatsPerVertex = 8;
}  // namespace

void QuadBatch::init() {
    program.build();
    fastProgram.build(true);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    std::vector<uint16_t> indices(kMaxQuads * 6);
    for (size_t q = 0; q < kMaxQuads; ++q) {
        // Quad q uses vertices 4q to 4q+3 as triangles (0,1,2) and (0,2,3); for q = 2 that gives
        // 8,9,10,8,10,11. At 16384 quads the last vertex is 65535, the highest a 16-bit index can
        // name.
        uint16_t v = uint16_t(q * 4);
        const uint16_t quad[6] = {v, uint16_t(v + 1), uint16_t(v + 2), v, uint16_t(v + 2), uint16_t(v + 3)};
        std::copy(quad, quad + 6, indices.begin() + long(q * 6));
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    // The array is sized for a full batch at 12 floats per vertex, so a full batch at 8 floats
    // always fits too.
    vertices_ = std::make_unique_for_overwrite<float[]>(kMaxQuads * 4 * kFloatsPerVertex);
}

void QuadBatch::setTarget(int width, int height) {
    flush();
    // Pending quads were placed for the old size, hence the flush; sizes below 1 become 1 so the
    // projection's 2/width never divides by zero.
    width_ = width > 0 ? width : 1;
    height_ = height > 0 ? height : 1;
}

void QuadBatch::setAlphaTest(float threshold) {
    // The threshold is a per-batch uniform, so an unchanged one lets the current batch continue.
    if (threshold == alphaTest_) return;
    flush();
    alphaTest_ = threshold;
}

void QuadBatch::add(GLuint texture, BlendState blend, const Quad& q, const geom::ColorXform& c) {
    // The fast path needs no alpha test, no offsets and no Darken, because Darken's white backing
    // needs the full shader's uOverWhite.
    const bool fast = alphaTest_ == 0 && blend != BlendState::Darken && c.redOffset == 0 && c.greenOffset == 0 &&
                      c.blueOffset == 0 && c.alphaOffset == 0;
    const size_t perVertex = fast ? kFastFloatsPerVertex : kFloatsPerVertex;
    // The room check uses the incoming quad's width: a fast batch holds 16384 × 4 × 8 = 524288
    // floats.
    if (texture != texture_ || blend != blend_ || fast != fast_ || floats_ >= kMaxQuads * 4 * perVertex) {
        flush();
        texture_ = texture;
        blend_ = blend;
        fast_ = fast;
    }
    const float uv[4][2] = {{q.u0, q.v0}, {q.u1, q.v0}, {q.u1, q.v1}, {q.u0, q.v1}};
    const float mul[4] = {float(c.redMultiplier), float(c.greenMultiplier), float(c.blueMultiplier),
                          float(c.alphaMultiplier)};
    // Offsets arrive on a 0 to 255 scale and go to the shader on its 0 to 1 scale, so 255 becomes
    // 1.
    const float off[4] = {float(c.redOffset / 255), float(c.greenOffset / 255), float(c.blueOffset / 255),
                          float(c.alphaOffset / 255)};
    float* v = vertices_.get() + floats_;
    floats_ += 4 * perVertex;
    for (int i = 0; i < 4; ++i, v += perVertex) {
        v[0] = float(q.corners[i].x);
        v[1] = float(q.corners[i].y);
        v[2] = uv[i][0];
        v[3] = uv[i][1];
        std::copy(mul, mul + 4, v + 4);
        if (!fast) std::copy(off, off + 4, v + 8);
    }
}

void QuadBatch::applyBlend(BlendState b) {
    glEnable(GL_BLEND);
    // The equation is reset first so that a min, max or subtract equation left by the previous
    // batch does not carry over.
    glBlendEquation(GL_FUNC_ADD);
    switch (b) {
        case BlendState::Normal:
            // Texels are premultiplied, so the source is taken at full weight.
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BlendState::Add:
            glBlendFunc(GL_ONE, GL_ONE);
            break;
        case BlendState::Multiply:
            glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BlendState::Screen:
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
            break;
        case BlendState::Lighten:
            glBlendEquation(GL_MAX_EXT);
            glBlendFunc(GL_ONE, GL_ONE);
            break;
        case BlendState::Darken:
            glBlendEquation(GL_MIN_EXT);
            glBlendFunc(GL_ONE, GL_ONE);
            break;
        case BlendState::Subtract:
            // Colour becomes destination minus source, while the alpha factors (zero, one) keep
            // the destination's alpha.
            glBlendEquationSeparate(GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_ADD);
            glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
            break;
        // The shader's colour is ignored: white of the object's alpha inverts what lies below.
        case BlendState::Invert:
            // With a source of white premultiplied by alpha α, the colour becomes α(1 - dst) +
            // dst(1 - α): 1 - dst at α = 1, and dst unchanged at α = 0.
            glBlendFuncSeparate(GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
            break;
        case BlendState::Alpha:
            glBlendFunc(GL_ZERO, GL_SRC_ALPHA);
            break;
        case BlendState::Erase:
            glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BlendState::StencilOnly:
            // A source factor of zero and a destination factor of one leave the target's colour as
            // it was.
            glBlendFunc(GL_ZERO, GL_ONE);
            break;
    }
}

void QuadBatch::flush() {
    if (floats_ == 0) return;
    const QuadProgram& p = fast_ ? fastProgram : program;
    glUseProgram(p.program);
    // This maps pixels to clip space: with width 800 the scale is 0.0025, so x = 400 lands at 0.
    glUniform2f(p.uScale, 2.0f / float(width_), 2.0f / float(height_));
    glUniform1i(p.uTex, 0);
    // The fast program declares neither the alpha-test nor the white-backing uniform.
    if (!fast_) {
        glUniform1f(p.uAlphaTest, alphaTest_);
        glUniform1f(p.uOverWhite, blend_ == BlendState::Darken ? 1.0f : 0.0f);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    applyBlend(blend_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // New storage for each batch: on the software driver an update of the storage in place
    // (glBufferSubData) cost the frame more than a copy into a fresh one.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(floats_ * sizeof(float)), vertices_.get(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    const size_t perVertex = fast_ ? kFastFloatsPerVertex : kFloatsPerVertex;
    const GLsizei stride = GLsizei(perVertex * sizeof(float));
    auto attrib = [&](GLint loc, int size, int offset) {
        if (loc < 0) return;
        glEnableVertexAttribArray(GLuint(loc));
        glVertexAttribPointer(GLuint(loc), size, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(size_t(offset) * sizeof(float)));
    };
    attrib(p.aPos, 2, 0);
    attrib(p.aUV, 2, 2);
    attrib(p.aMul, 4, 4);
    if (p.aOff >= 0) attrib(p.aOff, 4, 8);
    else if (program.aOff >= 0) glDisableVertexAttribArray(GLuint(program.aOff));
    // Each quad has four vertices and takes six indices from the shared index buffer.
    const size_t n = floats_ / (4 * perVertex);
    glDrawElements(GL_TRIANGLES, GLsizei(n * 6), GL_UNSIGNED_SHORT, nullptr);
    ++drawCalls;
    quads += n;
    floats_ = 0;
}

BlendState blendStateOf(BlendMode mode) {
    using S = BlendState;
    // In the order of BlendMode: add, alpha, darken, difference, erase, hardlight, invert, layer,
    // lighten, multiply, normal, overlay, screen, subtract, shader.
    constexpr BlendState kStates[] = {S::Add,    S::Alpha,  S::Darken, S::Normal,   S::Erase,
                                      S::Normal, S::Invert, S::Normal, S::Lighten,  S::Multiply,
                                      S::Normal, S::Normal, S::Screen, S::Subtract, S::Normal};
    // A BlendMode added without a row in the table fails to compile here instead of indexing past
    // the table.
    static_assert(std::size(kStates) == size_t(BlendMode::Shader) + 1);
    return kStates[size_t(mode)];
}

}  // namespace nme
