#pragma once
// What a Loader (or the application's root) knows of the content it loaded: its address,
// sizes, progress, and the "complete", "ioError" and "progress" events of the load.
#include "kit/events/EventDispatcher.hpp"

namespace nme {

class DisplayObject;

class LoaderInfo : public EventDispatcher {
    RT_CLASS(LoaderInfo)
public:
    LoaderInfo() = default;
    static rt::Ref<LoaderInfo> create(const rt::Dynamic& loader);

    rt::String url;
    rt::String contentType;
    int bytesLoaded = 0;
    int bytesTotal = 0;
    int width = 0;
    int height = 0;
    double frameRate = 0;
    rt::Dynamic parameters;
    rt::Dynamic bytes;
    rt::Ref<DisplayObject> get_content() const;
    void setContent(const rt::Ref<DisplayObject>& content);
    // A Loader owns its info, so an object given as the loader is held weakly; other values as
    // they are.
    rt::Dynamic get_loader() const;
    void set_loader(const rt::Dynamic& loader);
    void setLoader(rt::Object* loader);

private:
    rt::Ref<rt::Object> content_;
    rt::WeakRef<rt::Object> loaderObject_;
    rt::Dynamic loaderValue_;
};

}  // namespace nme
