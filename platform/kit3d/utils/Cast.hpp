#pragma once
// Turns what a script has into bitmap data or a bitmap texture: bitmap data as it is, the
// pixels of a Bitmap or a BitmapTexture, image bytes (a ByteArray) decoded. Null gives null;
// anything else, and bytes that are no image, fail with a clear error.
#include "kit/display/BitmapData.hpp"

namespace away3d {

class BitmapTexture;

class Cast : public rt::Object {
    RT_CLASS(Cast)
public:
    static rt::Ref<nme::BitmapData> bitmapData(const rt::Dynamic& value);
    static rt::Ref<BitmapTexture> bitmapTexture(const rt::Dynamic& value);
};

}  // namespace away3d
