#pragma once
// nme.Assets: the packaged assets by id. Only ids in the asset list are found; a missing or
// unreadable asset is reported through the trace function and yields null.
#include "kit/display/BitmapData.hpp"
#include "kit/utils/ByteArray.hpp"

namespace nme {

class Assets : public rt::Object {
    RT_CLASS(Assets)
public:
    // type: "TEXT", "BINARY", "IMAGE", "FONT", "SOUND" or "MUSIC".
    static void registerAsset(const rt::String& id, const rt::String& path, const rt::String& type);
    static void clear();
    static bool exists(const rt::String& id);
    static rt::String getPath(const rt::String& id);

    static rt::String getText(const rt::String& id);
    static rt::Ref<ByteArray> getBytes(const rt::String& id);
    static rt::Ref<BitmapData> getBitmapData(const rt::String& id, bool useCache = true);
    static rt::Dynamic getFont(const rt::String& id);
    static rt::Dynamic getSound(const rt::String& id);
};

}  // namespace nme
