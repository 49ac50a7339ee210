/*
 * Creates a flat mipmappable texture of the given size and registers its upload methods for
 * scripts, with miplevel defaulting to 0.
 */
#include "kit/display3D/Texture.hpp"

#include "kit/display/BitmapData.hpp"
#include "kit/display3D/TextureFormat.hpp"
#include "kit/utils/ByteArray.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

// The render-to-texture hint is accepted and ignored; requireUncompressed rejects formats this
// class cannot store.
Texture::Texture(Context3D& owner, int width, int height, const rt::String& format, bool)
    : TextureBase(owner, GL_TEXTURE_2D, width, height, "Texture") {
    requireUncompressed(format, what_);
}

RT_REGISTER(Texture, "nme.display3D.textures.Texture", [](rt::ClassBuilder<Texture>& b) {
    b.extends<TextureBase>()
        .method<&Texture::uploadFromBitmapData>("uploadFromBitmapData(source, miplevel)", rt::defaults(0))
        .method<&Texture::uploadFromByteArray>("uploadFromByteArray(data, byteArrayOffset, miplevel)", rt::defaults(0));
});

}  // namespace nme
