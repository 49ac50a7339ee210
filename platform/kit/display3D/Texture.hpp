/*
 * Declares a flat texture whose uploads target face 0 at the given level, defaulting to the
 * full-size level 0.
 */
#pragma once
// nme.display3D.textures.Texture: a flat texture with mip levels.
#include "kit/display3D/TextureBase.hpp"
#include "runtime/core/String.hpp"

namespace nme {

class Texture : public TextureBase {
    RT_CLASS(Texture)
public:
    Texture(Context3D& owner, int width, int height, const rt::String& format, bool optimizeForRenderToTexture);

    // Each level must be uploaded at its own size, e.g. 128x64 at level 1 of a 256x128 texture.
    void uploadFromBitmapData(const BitmapData* source, int miplevel = 0) { uploadBitmap(source, 0, miplevel); }
    void uploadFromByteArray(const ByteArray* data, int byteArrayOffset, int miplevel = 0) {
        uploadBgra(data, byteArrayOffset, 0, miplevel);
    }
};

}  // namespace nme
