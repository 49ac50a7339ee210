/*
 * Declares a flat texture whose uploads always target face 0 at mip level 0, passing straight
 * through to TextureBase.
 */
#pragma once
// nme.display3D.textures.RectangleTexture: any size, one level, clamped at the edges.
#include "kit/display3D/TextureBase.hpp"
#include "runtime/core/String.hpp"

namespace nme {

class RectangleTexture : public TextureBase {
    RT_CLASS(RectangleTexture)
public:
    RectangleTexture(Context3D& owner, int width, int height, const rt::String& format,
                     bool optimizeForRenderToTexture);

    // Each upload must match the full texture size, since level 0 is the whole texture.
    void uploadFromBitmapData(const BitmapData* source) { uploadBitmap(source, 0, 0); }
    void uploadFromByteArray(const ByteArray* data, int byteArrayOffset) { uploadBgra(data, byteArrayOffset, 0, 0); }
};

}  // namespace nme
