#pragma once
// nme.display3D.textures.TextureBase: the GPU image behind Texture, CubeTexture and
// RectangleTexture. Pixels go up premultiplied, as the display list keeps them.
#include "kit/display3D/Resource3D.hpp"

namespace nme {

class BitmapData;
class ByteArray;

class TextureBase : public Resource3D {
    RT_CLASS(TextureBase)
public:
    bool isCube() const { return target_ == GL_TEXTURE_CUBE_MAP; }
    int width() const { return width_; }
    int height() const { return height_; }
    GLuint name() const { return gl_.texture; }
    GLenum target() const { return target_; }
    // Every mip level down to 1x1 has pixels (on every face of a cube).
    bool mipmapsComplete() const;
    bool powerOfTwo() const;

    // Binds a framebuffer drawing into `face` (0 for flat textures), with a depth and stencil
    // buffer when asked.
    void bindAsTarget(int face, bool depthAndStencil);

protected:
    TextureBase(Context3D& owner, GLenum target, int width, int height, const char* what);
    // Straight or premultiplied RGBA rows, top row first, into one level of one face.
    void uploadLevel(int face, int level, const uint8_t* rgba);
    void uploadBitmap(const BitmapData* source, int face, int level);
    // Bytes in B, G, R, A order, as the layer's "bgra" format keeps them.
    void uploadBgra(const ByteArray* data, int offset, int face, int level);
    int levelWidth(int level) const { return width_ >> level > 0 ? width_ >> level : 1; }
    int levelHeight(int level) const { return height_ >> level > 0 ? height_ >> level : 1; }
    int levelCount() const;
    const char* what_;

private:
    void checkLevel(int face, int level) const;
    GLenum target_;
    int width_, height_;
    uint32_t uploaded_[6] = {};  // one bit per level that has pixels
    // What the framebuffer holds now, so drawing into the same side again only binds it.
    int attachedFace_ = -1;
    bool attachedDepth_ = false;
};

}  // namespace nme
