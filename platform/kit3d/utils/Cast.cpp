/*
 * Converts script values into bitmap data or a bitmap texture by testing the value's type in a
 * fixed order, with bitmapTexture relying on bitmapData for every case except an existing texture.
 */
#include "kit3d/utils/Cast.hpp"

#include "kit/display/Bitmap.hpp"
#include "kit/utils/ByteArray.hpp"
#include "kit3d/textures/Textures.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"

namespace away3d {

rt::Ref<nme::BitmapData> Cast::bitmapData(const rt::Dynamic& value) {
    if (value.isNull()) return nullptr;
    // Bitmap data, a texture and a Bitmap all give the bitmap data they already hold, with nothing
    // copied.
    if (auto* b = value.as<nme::BitmapData>()) return rt::Ref<nme::BitmapData>(b);
    if (auto* t = value.as<BitmapTexture>()) return t->get_bitmapData();
    if (auto* bitmap = value.as<nme::Bitmap>()) return bitmap->get_bitmapData();
    if (auto* bytes = value.as<nme::ByteArray>()) {
        // A decoding failure is thrown again with the cause added to the message.
        try {
            return nme::BitmapData::loadFromByteArray(bytes, nullptr);
        } catch (const rt::Thrown& e) {
            rt::throwError(rt::String("Cast.bitmapData: the bytes are no image (") + rt::toString(e.value()) + ")");
        }
    }
    rt::throwError(rt::String("Cast.bitmapData: cannot make bitmap data of ") + rt::toString(value));
}

rt::Ref<BitmapTexture> Cast::bitmapTexture(const rt::Dynamic& value) {
    if (value.isNull()) return nullptr;
    // An existing texture is returned as it is rather than wrapped again.
    if (auto* t = value.as<BitmapTexture>()) return rt::Ref<BitmapTexture>(t);
    auto pixels = bitmapData(value);
    // Every other input becomes a new texture with mipmaps on.
    return rt::make<BitmapTexture>(pixels.get(), true);
}

RT_REGISTER(Cast, "away3d.utils.Cast", [](rt::ClassBuilder<Cast>& b) {
    b.staticMethod<&Cast::bitmapData>("bitmapData(value)").staticMethod<&Cast::bitmapTexture>("bitmapTexture(value)");
});

}  // namespace away3d
