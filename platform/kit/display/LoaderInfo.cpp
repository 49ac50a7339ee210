/*
 * Keeps what scripts read about a load. An object given as the loader is held weakly, any other
 * value as it is. Content is held strongly and read back as a DisplayObject.
 */
#include "kit/display/LoaderInfo.hpp"

#include "kit/display/DisplayObject.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

rt::Ref<LoaderInfo> LoaderInfo::create(const rt::Dynamic& loader) {
    auto info = rt::make<LoaderInfo>();
    info->set_loader(loader);
    // Scripts always find parameters as an object, empty at first.
    info->parameters = rt::Dynamic(rt::make<rt::Anon>());
    return info;
}

rt::Ref<DisplayObject> LoaderInfo::get_content() const { return rt::cast<DisplayObject>(content_); }
void LoaderInfo::setContent(const rt::Ref<DisplayObject>& content) { content_ = content; }

rt::Dynamic LoaderInfo::get_loader() const {
    // A stored non-object value wins. Otherwise the weak reference is locked, which yields null
    // once the loader is gone.
    return loaderValue_.isNull() ? rt::Dynamic(loaderObject_.lock()) : loaderValue_;
}

void LoaderInfo::set_loader(const rt::Dynamic& loader) {
    // setLoader clears any stored value first, so only a non-object value is kept as a plain value
    // afterwards.
    setLoader(loader.asObject());
    if (!loader.isObject()) loaderValue_ = loader;
}

// Takes no reference, so a Loader may name itself from its constructor.
void LoaderInfo::setLoader(rt::Object* loader) {
    // Clears any earlier plain value, so get_loader then reads this weak reference.
    loaderObject_ = rt::WeakRef<rt::Object>(loader);
    loaderValue_ = rt::Dynamic();
}

RT_REGISTER(LoaderInfo, "nme.display.LoaderInfo", [](rt::ClassBuilder<LoaderInfo>& b) {
    b.extends<EventDispatcher>()
        .constructor<>()
        .staticMethod<&LoaderInfo::create>("create(loader)")
        .field<&LoaderInfo::url>("url")
        .field<&LoaderInfo::contentType>("contentType")
        .field<&LoaderInfo::bytesLoaded>("bytesLoaded")
        .field<&LoaderInfo::bytesTotal>("bytesTotal")
        .field<&LoaderInfo::width>("width")
        .field<&LoaderInfo::height>("height")
        .field<&LoaderInfo::frameRate>("frameRate")
        .field<&LoaderInfo::parameters>("parameters")
        .field<&LoaderInfo::bytes>("bytes", rt::nullable)
        .property<&LoaderInfo::get_loader, &LoaderInfo::set_loader>("loader")
        .property<&LoaderInfo::get_content>("content");
});

}  // namespace nme
