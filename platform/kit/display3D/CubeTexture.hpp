#pragma once
// nme.display3D.textures.CubeTexture: six square sides (+x, -x, +y, -y, +z, -z) with mip levels.
#include "kit/display3D/TextureBase.hpp"
#include "runtime/core/String.hpp"

namespace nme {

class CubeTexture : public TextureBase {
    RT_CLASS(CubeTexture)
public:
    CubeTexture(Context3D& owner, int size, const rt::String& format, bool optimizeForRenderToTexture);

    void uploadFromBitmapData(const BitmapData* source, int side, int miplevel = 0) {
        uploadBitmap(source, side, miplevel);
    }
    void uploadFromByteArray(const ByteArray* data, int byteArrayOffset, int side, int miplevel = 0) {
        uploadBgra(data, byteArrayOffset, side, miplevel);
    }
};

}  // namespace nme
