/*
 * Draws a layer in difference, overlay or hardlight by copying the target's pixels under it into a
 * texture and combining both in the blend shader. init must run first, with a context current, to
 * build the program and make the copy texture and vertex buffer. draw clips the layer's rectangle
 * to the target, copies that region on texture unit 1, binds the source on unit 0 and draws one
 * quad with GL blending off. The destructor deletes the texture and buffer only if init made them.
 */
#include "kit/render/DestinationBlend.hpp"

#include <algorithm>

namespace nme {

DestinationBlend::~DestinationBlend() {
    if (destination_) glDeleteTextures(1, &destination_);
    if (vertices_) glDeleteBuffers(1, &vertices_);
}

void DestinationBlend::init() {
    program_.build();
    glGenTextures(1, &destination_);
    glBindTexture(GL_TEXTURE_2D, destination_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenBuffers(1, &vertices_);
}

void DestinationBlend::copyDestination(const geom::Box& d, int targetHeight) {
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, destination_);
    const int w = int(d.width), h = int(d.height);
    // GL reads the framebuffer from the bottom row up, so the top of d maps to row targetHeight -
    // y - h: with height 600, d.y 100 and h 50, the copy starts at row 450.
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, int(d.x), targetHeight - int(d.y) - h, w, h, 0);
}

bool DestinationBlend::draw(GLuint source, const geom::Box& rect, bool flipV, BlendMode mode, float alpha,
                            int targetWidth, int targetHeight) {
    const geom::Box d = rect.intersection({0, 0, double(targetWidth), double(targetHeight)});
    if (d.isEmpty()) return false;
    copyDestination(d, targetHeight);
    // Source texture coordinates of the region d within rect.
    const float su0 = float((d.x - rect.x) / rect.width), su1 = float((d.right() - rect.x) / rect.width);
    float sv0 = float((d.y - rect.y) / rect.height), sv1 = float((d.bottom() - rect.y) / rect.height);
    // A bottom-up source holds rect's top at v 1, so both v coordinates are mirrored.
    if (flipV) sv0 = 1 - sv0, sv1 = 1 - sv1;
    glUseProgram(program_.program);
    glUniform2f(program_.uScale, 2.0f / float(targetWidth), 2.0f / float(targetHeight));
    glUniform1i(program_.uSrc, 0);
    glUniform1i(program_.uDst, 1);
    glUniform1i(program_.uMode, mode == BlendMode::Difference ? BlendProgram::Difference
                                : mode == BlendMode::Overlay  ? BlendProgram::Overlay
                                                              : BlendProgram::HardLight);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source);
    // The shader writes the finished composite of source and copy, so GL blending must not combine
    // it with the target a second time.
    glDisable(GL_BLEND);
    const float a = std::clamp(alpha, 0.0f, 1.0f);
    // Each vertex holds position, source uv, a multiplier of white at alpha a, and the offset
    // slot, whose first two values are the copy's coordinates; the copy holds rows bottom-up, so
    // the top corners take v 1.
    const float verts[4][12] = {
        {float(d.x), float(d.y), su0, sv0, 1, 1, 1, a, 0, 1, 0, 0},
        {float(d.right()), float(d.y), su1, sv0, 1, 1, 1, a, 1, 1, 0, 0},
        {float(d.right()), float(d.bottom()), su1, sv1, 1, 1, 1, a, 1, 0, 0, 0},
        {float(d.x), float(d.bottom()), su0, sv1, 1, 1, 1, a, 0, 0, 0, 0},
    };
    glBindBuffer(GL_ARRAY_BUFFER, vertices_);
    glBufferData(GL_ARRAY_BUFFER, sizeof verts, verts, GL_STREAM_DRAW);
    auto attrib = [](GLint loc, int size, int offset) {
        if (loc < 0) return;
        glEnableVertexAttribArray(GLuint(loc));
        glVertexAttribPointer(GLuint(loc), size, GL_FLOAT, GL_FALSE, 12 * sizeof(float),
                              reinterpret_cast<const void*>(size_t(offset) * sizeof(float)));
    };
    attrib(program_.aPos, 2, 0);
    attrib(program_.aUV, 2, 2);
    attrib(program_.aMul, 4, 4);
    attrib(program_.aOff, 4, 8);
    const GLushort idx[6] = {0, 1, 2, 0, 2, 3};
    // Indices come from the client array idx, so no element buffer may be bound, or GL would read
    // idx as an offset into that buffer.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, idx);
    // The copy stays bound to no unit: other draws sample unit 0 alone.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    return true;
}

}  // namespace nme
