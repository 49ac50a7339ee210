/*
 * Draws video planes into a target framebuffer, each from a texture kept per plane key. textureOf
 * reallocates the texture when the picture's size changes and updates it in place when the version
 * or pixel pointer changes. beginFrame frees textures that have not been used for more than
 * kKeepFrames frames. draw first tries a framebuffer blit. A blit needs ES3, no zoom, a view with
 * only a positive scale and a translation, and a pixel-aligned one-to-one placement; otherwise
 * draw uses a textured quad with blending off.
 */
#include "kit/render/VideoPlaneDraw.hpp"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>

namespace nme {

namespace {

constexpr uint64_t kKeepFrames = 3;

// Positions are target pixels with y pointing down, and uScale is 2/width and 2/height: on an
// 800-wide target, x 400 maps to 0 and y 0 maps to the top edge.
const char* kVertex = R"(
attribute vec2 aPos;
attribute vec2 aUV;
uniform vec2 uScale;
varying vec2 vUV;
void main() {
    vUV = aUV;
    gl_Position = vec4(aPos.x * uScale.x - 1.0, 1.0 - aPos.y * uScale.y, 0.0, 1.0);
}
)";

// The picture as it is: opaque, so nothing below it is read.
const char* kFragment = R"(
precision mediump float;
uniform sampler2D uTex;
varying vec2 vUV;
void main() { gl_FragColor = texture2D(uTex, vUV); }
)";

// A plane without pixels, with a zero size or with an empty view port is never drawn and never
// covers the target.
bool drawable(const Renderer::VideoPlane& plane) {
    return plane.pixels && plane.width > 0 && plane.height > 0 && !plane.viewPort.isEmpty();
}

// Within 1e-6 of an integer, so a placement that rounding leaves slightly off still blits.
bool whole(double v) { return std::abs(v - std::round(v)) < 1e-6; }

// The part of the picture the zoom leaves in the view port, placed by the pan, as fractions of
// the picture's side.
void shownPart(double zoom, double pan, double& from, double& to) {
    // A zoom of 1 or below shows the whole picture; a zoom of 2 shows half of it.
    const double shown = 1 / std::max(zoom, 1.0);
    // A pan of -1 shows the start, 1 shows the end and 0 shows the centre: zoom 2 with pan 0 gives
    // 0.25 to 0.75, and with pan 1 gives 0.5 to 1.
    from = (1 - shown) * (std::clamp(pan, -1.0, 1.0) + 1) / 2;
    to = from + shown;
}

}  // namespace

// The program and the vertex buffer are made once and reused for every quad.
VideoPlaneDraw::VideoPlaneDraw() : canBlit_(glContextIsEs3()) {
    program_ = linkProgram(kVertex, kFragment);
    aPos_ = glGetAttribLocation(program_, "aPos");
    aUV_ = glGetAttribLocation(program_, "aUV");
    uScale_ = glGetUniformLocation(program_, "uScale");
    uTex_ = glGetUniformLocation(program_, "uTex");
    glGenBuffers(1, &vertices_);
}

VideoPlaneDraw::~VideoPlaneDraw() {
    for (auto& [key, t] : textures_) release(t);
    glDeleteBuffers(1, &vertices_);
    glDeleteProgram(program_);
}

// Resetting to {} leaves a released texture with nothing recorded.
void VideoPlaneDraw::release(Texture& t) {
    if (t.framebuffer) glDeleteFramebuffers(1, &t.framebuffer);
    if (t.texture) glDeleteTextures(1, &t.texture);
    t = {};
}

void VideoPlaneDraw::beginFrame() {
    ++frame_;
    for (auto it = textures_.begin(); it != textures_.end();) {
        // A texture last used at frame 10 is released by the beginFrame that makes frame_ 14.
        if (frame_ - it->second.lastFrame > kKeepFrames) {
            release(it->second);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

VideoPlaneDraw::Texture& VideoPlaneDraw::textureOf(const Renderer::VideoPlane& plane) {
    Texture& t = textures_[plane.key];
    t.lastFrame = frame_;
    const bool resized = t.width != plane.width || t.height != plane.height;
    if (!t.texture) {
        glGenTextures(1, &t.texture);
        glBindTexture(GL_TEXTURE_2D, t.texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
        glBindTexture(GL_TEXTURE_2D, t.texture);
    }
    // Filtering is set again on every size change, not only when the smoothing flag differs.
    if (resized || t.smoothing != plane.smoothing) {
        const GLint filter = plane.smoothing ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        t.smoothing = plane.smoothing;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (resized) {
        // Reallocating replaces the storage, so the blit framebuffer is attached to the texture
        // again below.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, plane.width, plane.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, plane.pixels);
        t.width = plane.width;
        t.height = plane.height;
        if (canBlit_) {
            if (!t.framebuffer) glGenFramebuffers(1, &t.framebuffer);
            glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
        }
    } else if (t.version != plane.version || t.pixels != plane.pixels) {
        // Same size: the pixels are replaced in place when the version or the buffer pointer
        // changed.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, plane.width, plane.height, GL_RGBA, GL_UNSIGNED_BYTE, plane.pixels);
    }
    // Recorded even when nothing was uploaded, so the next call compares against this plane.
    t.version = plane.version;
    t.pixels = plane.pixels;
    return t;
}

bool VideoPlaneDraw::covers(const Renderer::VideoPlane& plane, const geom::Affine& view, int width, int height) {
    // Only axis-aligned views count; a rotated or skewed view never covers, even when it fills the
    // target. Zoom only crops inside the port, so it is ignored here.
    if (!drawable(plane) || view.b != 0 || view.c != 0) return false;
    const geom::Box r = view.mapBox(plane.viewPort);
    return r.x <= 0 && r.y <= 0 && r.right() >= width && r.bottom() >= height;
}

void VideoPlaneDraw::draw(const Renderer::VideoPlane& plane, const geom::Affine& view, GLuint framebuffer, int width,
                          int height) {
    if (!drawable(plane)) return;
    const Texture& t = textureOf(plane);
    // Both paths may leave other framebuffers bound, so the target is bound again afterwards.
    if (!blit(plane, t, view, framebuffer, height)) drawQuad(plane, t, view, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

bool VideoPlaneDraw::blit(const Renderer::VideoPlane& plane, const Texture& t, const geom::Affine& view,
                          GLuint framebuffer, int height) {
    // Zoom crops the picture, and a blit copies it whole, so any zoom uses the quad.
    if (!canBlit_ || plane.zoomX != 1 || plane.zoomY != 1 || view.b != 0 || view.c != 0 || view.a <= 0 || view.d <= 0)
        return false;
    const geom::Box r = view.mapBox(plane.viewPort);
    // The mapped port must match the texture's size: a 640x360 picture in a 640x360 port blits at
    // view scale 1, and at scale 2 the quad is used.
    if (!whole(r.x) || !whole(r.y) || std::abs(r.width - t.width) > 1e-6 || std::abs(r.height - t.height) > 1e-6)
        return false;
    // The texture's rows and the target's both run bottom up: a copy, without flipping.
    const GLint x = GLint(std::lround(r.x)), top = height - GLint(std::lround(r.y));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    // With a height of 720 and r.y 0, top is 720 and the picture fills rows 720 - t.height to 720;
    // the sizes are equal, so nearest filtering copies pixels exactly.
    glBlitFramebuffer(0, 0, t.width, t.height, x, top - t.height, x + t.width, top, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    return true;
}

void VideoPlaneDraw::drawQuad(const Renderer::VideoPlane& plane, const Texture& t, const geom::Affine& view, int width,
                              int height) {
    const geom::Box& r = plane.viewPort;
    double u0, u1, down0, down1;
    shownPart(plane.zoomX, plane.panX, u0, u1);
    shownPart(plane.zoomY, plane.panY, down0, down1);
    // Texture rows start at the picture's bottom.
    const double vTop = 1 - down0, vBottom = 1 - down1;
    // Corners in the order top-left, top-right, bottom-left, bottom-right, which the two triangles
    // 0,1,2 and 2,1,3 cover.
    const geom::Vec2 corners[4] = {view.map(r.x, r.y), view.map(r.right(), r.y), view.map(r.x, r.bottom()),
                                   view.map(r.right(), r.bottom())};
    const double uv[4][2] = {{u0, vTop}, {u1, vTop}, {u0, vBottom}, {u1, vBottom}};
    float vertices[16];
    for (int i = 0; i < 4; ++i) {
        vertices[i * 4] = float(corners[i].x);
        vertices[i * 4 + 1] = float(corners[i].y);
        vertices[i * 4 + 2] = float(uv[i][0]);
        vertices[i * 4 + 3] = float(uv[i][1]);
    }
    glUseProgram(program_);
    glUniform2f(uScale_, 2.0f / float(width), 2.0f / float(height));
    glUniform1i(uTex_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    // The picture is opaque, so nothing is blended; blending is enabled again after the draw.
    glDisable(GL_BLEND);
    glBindBuffer(GL_ARRAY_BUFFER, vertices_);
    glBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STREAM_DRAW);
    const GLsizei stride = 4 * sizeof(float);
    glEnableVertexAttribArray(GLuint(aPos_));
    glVertexAttribPointer(GLuint(aPos_), 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(GLuint(aUV_));
    glVertexAttribPointer(GLuint(aUV_), 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(2 * sizeof(float)));
    static const uint16_t kTriangles[6] = {0, 1, 2, 2, 1, 3};
    // With no element buffer bound, kTriangles is read as client memory.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, kTriangles);
    // Disabled again so later draws do not read these arrays.
    glDisableVertexAttribArray(GLuint(aPos_));
    glDisableVertexAttribArray(GLuint(aUV_));
    glEnable(GL_BLEND);
}

}  // namespace nme
