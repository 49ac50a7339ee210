#pragma once
// Loads an image (PNG, JPEG, GIF, BMP) from a local file, a network address or bytes and shows it
// as its one child; contentLoaderInfo sends "open", "progress" and "complete", or "ioError", from
// a later poll step, after load() has returned. Network addresses go through the fetcher the
// networking layer installs (kit/net/NetworkFetch.hpp).
#include <functional>

#include "kit/display/Bitmap.hpp"
#include "kit/display/DisplayObjectContainer.hpp"
#include "kit/display/LoaderInfo.hpp"
#include "kit/net/URLRequest.hpp"
#include "kit/utils/ByteArray.hpp"

namespace nme {

class Loader : public DisplayObjectContainer {
    RT_CLASS(Loader)
public:
    Loader();

    // request: a URLRequest or the address itself; file:// and plain paths are read at once,
    // "http://" and "https://" addresses fetched. A new load makes the previous one's outcome void.
    void load(const rt::Dynamic& request, const rt::Dynamic& context);
    void loadBytes(const rt::Ref<ByteArray>& bytes, const rt::Dynamic& context);
    void unload();
    // Stops a network load under way; it then reports nothing.
    void close();
    rt::Ref<LoaderInfo> get_contentLoaderInfo() const { return info_; }
    rt::Ref<DisplayObject> get_content() const { return content_; }

private:
    void finish(const std::vector<uint8_t>& bytes, const rt::String& url);
    void fail(const rt::String& text);
    void fetch(const rt::Ref<URLRequest>& request);
    rt::Ref<LoaderInfo> info_;
    int loadSerial_ = 0;  // the current load; outcomes of earlier ones are dropped
    std::function<void()> stopFetch_;  // while a network load is under way
    rt::Ref<DisplayObject> content_;
};

}  // namespace nme
