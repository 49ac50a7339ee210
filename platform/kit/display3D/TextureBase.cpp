/*
 * Holds the storage, validation and render-target logic shared by flat and cube textures. The
 * constructor allocates level 0 of every face; uploads convert pixels to RGBA, check face and
 * level, and record each uploaded level in a per-face bitmask that mipmapsComplete reads.
 * bindAsTarget attaches one face to a framebuffer, adding a kept depth-and-stencil renderbuffer on
 * request, and skips reattaching when nothing changed since the last successful call.
 */
#include "kit/display3D/TextureBase.hpp"

#include <string>
#include <vector>

#include "kit/display/BitmapData.hpp"
#include "kit/utils/ByteArray.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

namespace {
// Largest accepted width or height.
constexpr int kMaxSize = 4096;

GLenum faceTarget(GLenum target, int face) {
    // Cube faces are six consecutive GL targets starting at +X, so face 0..5 selects one; other
    // targets ignore face.
    return target == GL_TEXTURE_CUBE_MAP ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : target;
}
}  // namespace

TextureBase::TextureBase(Context3D& owner, GLenum target, int width, int height, const char* what)
    : Resource3D(owner), what_(what), target_(target), width_(width), height_(height) {
    // Sizes outside 1..4096 throw before any GL name exists.
    if (width <= 0 || height <= 0 || width > kMaxSize || height > kMaxSize)
        rt::throwError(rt::String(std::string(what) + ": " + std::to_string(width) + "x" + std::to_string(height) +
                                  " is not a texture size"));
    glGenTextures(1, &gl_.texture);
    glBindTexture(target, gl_.texture);
    const int faces = isCube() ? 6 : 1;
    for (int f = 0; f < faces; ++f)
        glTexImage2D(faceTarget(target, f), 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Linear filtering and edge clamping are the starting state.
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Bit test: 8 & 7 is 0, so 8 is a power of two; 6 & 5 is 4, so 6 is not.
bool TextureBase::powerOfTwo() const { return (width_ & (width_ - 1)) == 0 && (height_ & (height_ - 1)) == 0; }

int TextureBase::levelCount() const {
    int n = 1;
    while ((width_ >> n) > 0 || (height_ >> n) > 0) ++n;
    return n;
}

bool TextureBase::mipmapsComplete() const {
    // One bit per level; for 3 levels the mask is 0b111, and every face must have all of it set.
    const uint32_t all = (uint32_t(1) << levelCount()) - 1;
    for (int f = 0; f < (isCube() ? 6 : 1); ++f)
        if ((uploaded_[f] & all) != all) return false;
    // Non-power-of-two textures are never treated as complete, whatever was uploaded.
    return powerOfTwo();
}

void TextureBase::checkLevel(int face, int level) const {
    if (face < 0 || face >= (isCube() ? 6 : 1))
        rt::throwError(rt::String(std::string(what_) + ": there is no side " + std::to_string(face)));
    if (level < 0 || level >= levelCount())
        rt::throwError(rt::String(std::string(what_) + ": there is no mip level " + std::to_string(level)));
}

void TextureBase::uploadLevel(int face, int level, const uint8_t* rgba) {
    liveContext(what_);
    checkLevel(face, level);
    const int w = levelWidth(level), h = levelHeight(level);
    glBindTexture(target_, gl_.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A level above 0 has no storage until its first upload, so that one defines it with
    // glTexImage2D; level 0 and any repeat upload overwrite in place.
    if (level > 0 && !(uploaded_[face] & (uint32_t(1) << level)))
        glTexImage2D(faceTarget(target_, face), level, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    else glTexSubImage2D(faceTarget(target_, face), level, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    uploaded_[face] |= uint32_t(1) << level;
}

void TextureBase::uploadBitmap(const BitmapData* source, int face, int level) {
    if (!source) rt::throwError(rt::String(std::string(what_) + ": uploadFromBitmapData needs a BitmapData"));
    checkLevel(face, level);
    const Surface& s = source->imageSurface();
    const int w = levelWidth(level), h = levelHeight(level);
    if (s.width != w || s.height != h)
        rt::throwError(rt::String(std::string(what_) + ": level " + std::to_string(level) + " is " + std::to_string(w) +
                                  "x" + std::to_string(h) + ", the bitmap " + std::to_string(s.width) + "x" +
                                  std::to_string(s.height)));
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    uint8_t* out = rgba.data();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, out += 4) {
            const uint32_t p = s.at(x, y);
            // Each pixel is read as 0xAARRGGBB and written as R, G, B, A bytes; e.g. 0x80FF0000
            // becomes FF 00 00 80.
            out[0] = uint8_t(p >> 16), out[1] = uint8_t(p >> 8), out[2] = uint8_t(p), out[3] = uint8_t(p >> 24);
        }
    uploadLevel(face, level, rgba.data());
}

void TextureBase::uploadBgra(const ByteArray* data, int offset, int face, int level) {
    checkLevel(face, level);
    // Four bytes per pixel of the level: a 2x2 level needs 16 bytes after the offset.
    const size_t need = size_t(levelWidth(level)) * size_t(levelHeight(level)) * 4;
    if (!data || offset < 0 || data->buffer().size() < size_t(offset) + need)
        rt::throwError(rt::String(std::string(what_) + ": uploadFromByteArray needs " + std::to_string(need) +
                                  " bytes after the offset"));
    std::vector<uint8_t> rgba(data->data() + offset, data->data() + offset + need);
    // Swapping bytes 0 and 2 of each pixel turns BGRA order into RGBA.
    for (size_t i = 0; i < need; i += 4) std::swap(rgba[i], rgba[i + 2]);
    uploadLevel(face, level, rgba.data());
}

void TextureBase::bindAsTarget(int face, bool depthAndStencil) {
    liveContext(what_);
    if (face < 0 || face >= (isCube() ? 6 : 1))
        rt::throwError(rt::String(std::string(what_) + ": there is no side " + std::to_string(face) + " to draw into"));
    // The viewport is reset on every bind, including the cached path.
    glViewport(0, 0, width_, height_);
    // Same face and same depth request as the last successful attach: only rebind.
    if (gl_.framebuffer && face == attachedFace_ && depthAndStencil == attachedDepth_) {
        glBindFramebuffer(GL_FRAMEBUFFER, gl_.framebuffer);
        return;
    }
    if (!gl_.framebuffer) glGenFramebuffers(1, &gl_.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, gl_.framebuffer);
    // Cleared before reattaching so a failed completeness check leaves no cached attachment and
    // the next call attaches again.
    attachedFace_ = -1;
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, faceTarget(target_, face), gl_.texture, 0);
    // Drawing fills level 0 of that face, so it counts as uploaded.
    uploaded_[face] |= 1;
    if (depthAndStencil && !gl_.renderbuffer) {
        glGenRenderbuffers(1, &gl_.renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, gl_.renderbuffer);
        // One renderbuffer at the texture size serves both depth and stencil; it is made on the
        // first request and kept.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width_, height_);
    }
    // Without the request 0 is attached, detaching any depth and stencil left by an earlier bind.
    const GLuint depth = depthAndStencil ? gl_.renderbuffer : 0;
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        rt::throwError(rt::String(std::string(what_) + ": the driver cannot draw into this texture"));
    attachedFace_ = face;
    attachedDepth_ = depthAndStencil;
}

RT_REGISTER(TextureBase, "nme.display3D.textures.TextureBase",
            [](rt::ClassBuilder<TextureBase>& b) { b.method<&TextureBase::dispose>("dispose"); });

}  // namespace nme
