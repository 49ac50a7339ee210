#pragma once
// Loads an image (PNG, JPEG, GIF, BMP) from a local file or from bytes and shows it as its one
// child; contentLoaderInfo sends "open", "progress" and "complete", or "ioError", from the next
// poll step, after load() has returned.
#include "kit/display/Bitmap.hpp"
#include "kit/display/DisplayObjectContainer.hpp"
#include "kit/display/LoaderInfo.hpp"
#include "kit/utils/ByteArray.hpp"

namespace nme {

class Loader : public DisplayObjectContainer {
    RT_CLASS(Loader)
public:
    Loader();

    // request: a URLRequest (its url) or the address itself; file:// and plain paths are read.
    void load(const rt::Dynamic& request, const rt::Dynamic& context);
    void loadBytes(const rt::Ref<ByteArray>& bytes, const rt::Dynamic& context);
    void unload();
    void close() {}
    rt::Ref<LoaderInfo> get_contentLoaderInfo() const { return info_; }
    rt::Ref<DisplayObject> get_content() const { return content_; }

private:
    void finish(const std::vector<uint8_t>& bytes, const rt::String& url);
    void fail(const rt::String& text);
    rt::Ref<LoaderInfo> info_;
    rt::Ref<DisplayObject> content_;
};

}  // namespace nme
