#pragma once
// The stage's video planes on the GPU: each plane's picture in a texture of its own, replaced in
// place when a new picture comes. A plane that shows its picture at its own size on whole
// pixels is copied to the target by a framebuffer blit, which a driver drawing in software does
// as a copy of memory; any other plane is drawn as an opaque quad, without blending.
#include <unordered_map>

#include "kit/render/Renderer.hpp"

namespace nme {

class VideoPlaneDraw {
public:
    // Needs the renderer's current context.
    VideoPlaneDraw();
    ~VideoPlaneDraw();
    VideoPlaneDraw(const VideoPlaneDraw&) = delete;
    VideoPlaneDraw& operator=(const VideoPlaneDraw&) = delete;

    // The plane draws over every pixel of a width x height target: its pictures are opaque.
    static bool covers(const Renderer::VideoPlane& plane, const geom::Affine& view, int width, int height);
    // Starts a frame of the stage: the textures of planes no longer drawn go after a few frames.
    void beginFrame();
    // Draws one plane into `framebuffer` (width x height pixels, stage rows top down), its view
    // port mapped by `view`.
    void draw(const Renderer::VideoPlane& plane, const geom::Affine& view, GLuint framebuffer, int width, int height);

private:
    struct Texture {
        GLuint texture = 0, framebuffer = 0;  // the framebuffer reads the texture, for blits
        int width = 0, height = 0;
        const uint8_t* pixels = nullptr;
        uint64_t version = 0;
        bool smoothing = false;
        uint64_t lastFrame = 0;
    };
    Texture& textureOf(const Renderer::VideoPlane& plane);
    void release(Texture& t);
    bool blit(const Renderer::VideoPlane& plane, const Texture& t, const geom::Affine& view, GLuint framebuffer,
              int height);
    void drawQuad(const Renderer::VideoPlane& plane, const Texture& t, const geom::Affine& view, int width, int height);

    bool canBlit_ = false;
    GLuint program_ = 0, vertices_ = 0;
    GLint aPos_ = -1, aUV_ = -1, uScale_ = -1, uTex_ = -1;
    std::unordered_map<const void*, Texture> textures_;
    uint64_t frame_ = 0;
};

}  // namespace nme
