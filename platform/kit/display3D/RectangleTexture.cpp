/*
 * Creates the rectangle texture as one flat GL texture of the given size and registers it for
 * scripts with its two upload methods, neither taking a mip level.
 */
#include "kit/display3D/RectangleTexture.hpp"

#include "kit/display/BitmapData.hpp"
#include "kit/display3D/TextureFormat.hpp"
#include "kit/utils/ByteArray.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

// The last argument is unnamed and unused; requireUncompressed throws for formats this class
// cannot hold.
RectangleTexture::RectangleTexture(Context3D& owner, int width, int height, const rt::String& format, bool)
    : TextureBase(owner, GL_TEXTURE_2D, width, height, "RectangleTexture") {
    requireUncompressed(format, what_);
}

RT_REGISTER(RectangleTexture, "nme.display3D.textures.RectangleTexture", [](rt::ClassBuilder<RectangleTexture>& b) {
    b.extends<TextureBase>()
        .method<&RectangleTexture::uploadFromBitmapData>("uploadFromBitmapData(source)")
        .method<&RectangleTexture::uploadFromByteArray>("uploadFromByteArray(data, byteArrayOffset)");
});

}  // namespace nme
