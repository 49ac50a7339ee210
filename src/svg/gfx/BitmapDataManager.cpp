/*
 * Caches bitmaps rasterized from SVG text in one process-wide string map, which a mutex guards.
 * Rendering goes through the static rasterizerSlot function, and create throws if the slot was
 * never set. The cache is replaced whole when it reaches kMaxCached entries or when setCacheScale
 * is given a new scale.
 */
#include "svg/gfx/BitmapDataManager.hpp"

#include <mutex>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"

namespace kestrin::svg::gfx {

BitmapDataManager::Rasterizer BitmapDataManager::rasterizerSlot;
double BitmapDataManager::mScale = 0;

namespace {
// Documents are made on the main thread as a rule, but a script thread may parse one too.
std::mutex& cacheLock() {
    static std::mutex lock;
    return lock;
}
}  // namespace

rt::Ref<rt::StringMap>& BitmapDataManager::bitmaps() {
    static rt::Ref<rt::StringMap> map = rt::make<rt::StringMap>();
    return map;
}

rt::Ref<nme::BitmapData> BitmapDataManager::create(const rt::String& svgText, const rt::String& key, double scale,
                                                   bool cache) {
    // The key joins the caller's key, the scale and the whole SVG text, for example "icon :
    // <scale> : <svg…>". Entries therefore differ whenever the text or the scale differs.
    rt::String k = key + " : " + rt::toString(rt::Dynamic(scale)) + " : " + svgText;
    {
        std::lock_guard<std::mutex> hold(cacheLock());
        // The lock covers only the lookup, so a slow render does not hold up other threads'
        // lookups.
        if (auto* hit = bitmaps()->get(k).as<nme::BitmapData>()) return rt::Ref<nme::BitmapData>(hit);
    }
    if (!rasterizerSlot) rt::throwError(rt::String("BitmapDataManager: no renderer loaded"));
    rt::Ref<nme::BitmapData> bitmap = rasterizerSlot(svgText, scale);
    if (cache) {
        std::lock_guard<std::mutex> hold(cacheLock());
        rt::Ref<rt::StringMap>& map = bitmaps();
        // A full cache is dropped wholesale rather than evicting single entries. Bitmaps already
        // handed out stay alive through their own Refs.
        if (map->raw().size() >= kMaxCached) map = rt::make<rt::StringMap>();
        map->set(k, rt::Dynamic(bitmap));
    }
    return bitmap;
}

rt::String BitmapDataManager::patternDocumentText(const rt::Xml& pattern) {
    // The pattern is reparsed so that renaming the copy leaves the caller's node untouched.
    // Renaming it svg makes the copy a standalone document root.
    rt::Ref<rt::Xml> copy = rt::Xml::parse(pattern.toString())->firstElement();
    copy->set_nodeName(rt::String("svg"));
    return copy->toString();
}

rt::Ref<nme::BitmapData> BitmapDataManager::createFromPattern(const rt::Xml& pattern, const rt::String& key,
                                                              double scale, bool cache) {
    return create(patternDocumentText(pattern), key, scale, cache);
}

void BitmapDataManager::setCacheScale(double scale) {
    std::lock_guard<std::mutex> hold(cacheLock());
    // Setting the same scale again keeps the cache; any other scale discards every cached bitmap.
    if (scale == mScale) return;
    bitmaps() = rt::make<rt::StringMap>();
    mScale = scale;
}

RT_REGISTER(BitmapDataManager, "format.svg.BitmapDataManager", [](rt::ClassBuilder<BitmapDataManager>& b) {
    // Exposes the cache to the runtime under the format.svg name, where create's cache argument
    // defaults to false.
    b.staticProperty<&BitmapDataManager::bitmaps>("bitmaps")
        .staticVar<&BitmapDataManager::mScale>("mScale")
        .staticMethod<&BitmapDataManager::create>("create(svgText, key, scale, cache)", rt::defaults(false))
        .staticMethod<&BitmapDataManager::setCacheScale>("setCacheScale(scale)");
});

}  // namespace kestrin::svg::gfx
