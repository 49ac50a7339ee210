/*
 * Builds a cube-map texture on TextureBase and exposes its two upload methods to scripts. Each
 * method names a side and takes a mip level that defaults to 0.
 */
#include "kit/display3D/CubeTexture.hpp"

#include "kit/display/BitmapData.hpp"
#include "kit/display3D/TextureFormat.hpp"
#include "kit/utils/ByteArray.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

// A cube side is square, so the base receives size as both width and height, along with the
// GL_TEXTURE_CUBE_MAP target.
CubeTexture::CubeTexture(Context3D& owner, int size, const rt::String& format, bool)
    : TextureBase(owner, GL_TEXTURE_CUBE_MAP, size, size, "CubeTexture") {
    requireUncompressed(format, what_);
}

// The single default fills miplevel, the last parameter of each upload method.
RT_REGISTER(CubeTexture, "nme.display3D.textures.CubeTexture", [](rt::ClassBuilder<CubeTexture>& b) {
    b.extends<TextureBase>()
        .method<&CubeTexture::uploadFromBitmapData>("uploadFromBitmapData(source, side, miplevel)", rt::defaults(0))
        .method<&CubeTexture::uploadFromByteArray>("uploadFromByteArray(data, byteArrayOffset, side, miplevel)",
                                                   rt::defaults(0));
});

}  // namespace nme
