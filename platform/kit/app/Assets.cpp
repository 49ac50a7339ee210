#include "kit/app/Assets.hpp"

#include <map>
#include <mutex>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Trace.hpp"
#include "runtime/io/File.hpp"

namespace nme {

namespace {

struct Entry {
    rt::String path, type;
};

std::mutex assetsLock;
// Function-local statics are built on first use, so no other file's static initialisation can meet
// an unbuilt table.
std::map<std::string, Entry>& list() {
    static std::map<std::string, Entry> entries;
    return entries;
}
std::map<std::string, rt::Ref<BitmapData>>& bitmapCache() {
    static std::map<std::string, rt::Ref<BitmapData>> cache;
    return cache;
}

void reportMissing(const rt::String& id, const char* type) {
    rt::trace(rt::Dynamic(rt::String("[nme.Assets] missing asset '" + id.str() + "' of type " + type)));
}

// The entry is copied out under the lock so the caller can use the path after the lock is
// released.
bool lookup(const rt::String& id, Entry& out) {
    std::lock_guard<std::mutex> g(assetsLock);
    auto it = list().find(id.str());
    if (it == list().end()) return false;
    out = it->second;
    return true;
}

// Only a regular file within the read limit: a device or a FIFO is refused unread.
bool readFile(const rt::String& path, std::vector<uint8_t>& bytes) {
    try {
        bytes = std::move(rt::File::getRegularBytes(path)->buffer());
        return true;
    } catch (const rt::Thrown&) {
        return false;
    }
}

// The asset's bytes, or nothing (reported) when it is not listed or cannot be read.
bool assetBytes(const rt::String& id, const char* type, std::vector<uint8_t>& bytes) {
    // An unlisted id and an unreadable file produce the same trace message.
    Entry e;
    if (!lookup(id, e) || !readFile(e.path, bytes)) {
        reportMissing(id, type);
        return false;
    }
    return true;
}

// The class is resolved at run time; an unknown name yields a null Dynamic instead of throwing.
rt::Dynamic constructByName(const char* className, std::initializer_list<rt::Dynamic> args) {
    rt::Class* c = rt::Class::resolve(className);
    if (!c) return rt::Dynamic();
    std::vector<rt::Dynamic> list(args);
    return c->construct(rt::Args(list.data(), list.size()));
}

}  // namespace

void Assets::registerAsset(const rt::String& id, const rt::String& path, const rt::String& type) {
    std::lock_guard<std::mutex> g(assetsLock);
    // Registering an id again replaces its path and type.
    list()[id.str()] = {path, type};
}

void Assets::clear() {
    std::lock_guard<std::mutex> g(assetsLock);
    list().clear();
    // Cached bitmaps go too, so an id registered again is read afresh.
    bitmapCache().clear();
}

bool Assets::exists(const rt::String& id) {
    Entry e;
    return lookup(id, e);
}

rt::String Assets::getPath(const rt::String& id) {
    Entry e;
    return lookup(id, e) ? e.path : rt::String();
}

rt::String Assets::getText(const rt::String& id) {
    std::vector<uint8_t> bytes;
    if (!assetBytes(id, "String", bytes)) return rt::String();
    return rt::String(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

rt::Ref<ByteArray> Assets::getBytes(const rt::String& id) {
    std::vector<uint8_t> bytes;
    if (!assetBytes(id, "ByteArray", bytes)) return nullptr;
    return rt::make<ByteArray>(bytes.data(), bytes.size());
}

rt::Ref<BitmapData> Assets::getBitmapData(const rt::String& id, bool useCache) {
    // The lock is not held while reading and decoding, so callers asking for one id at the same
    // time may each decode it, and the last store stays.
    if (useCache) {
        std::lock_guard<std::mutex> g(assetsLock);
        auto it = bitmapCache().find(id.str());
        if (it != bitmapCache().end()) return it->second;
    }
    std::vector<uint8_t> bytes;
    if (!assetBytes(id, "BitmapData", bytes)) return nullptr;
    rt::Ref<BitmapData> data;
    try {
        data = BitmapData::loadFromBytes(bytes.data(), bytes.size());
    } catch (...) {
        rt::trace(rt::Dynamic(rt::String("[nme.Assets] cannot decode '" + id.str() + "': ") +
                              rt::describeCurrentException()));
        return nullptr;
    }
    // Only a non-null result is cached, so a failed decode is tried again on the next call.
    if (useCache && data) {
        std::lock_guard<std::mutex> g(assetsLock);
        bitmapCache()[id.str()] = data;
    }
    return data;
}

rt::Dynamic Assets::getFont(const rt::String& id) {
    Entry e;
    if (!lookup(id, e)) {
        reportMissing(id, "Font");
        return rt::Dynamic();
    }
    // The font gets the path, not bytes, so a file that cannot be read is not reported here.
    return constructByName("nme.text.Font", {rt::Dynamic(e.path)});
}

rt::Dynamic Assets::getSound(const rt::String& id) {
    Entry e;
    if (!lookup(id, e)) {
        reportMissing(id, "Sound");
        return rt::Dynamic();
    }
    // The sound is built from a URLRequest made on the path.
    return constructByName("nme.media.Sound", {constructByName("nme.net.URLRequest", {rt::Dynamic(e.path)})});
}

RT_REGISTER(Assets, "nme.Assets", [](rt::ClassBuilder<Assets>& b) {
    b.staticMethod<&Assets::registerAsset>("registerAsset")
        .staticMethod<&Assets::exists>("exists")
        .staticMethod<&Assets::getPath>("getPath")
        .staticMethod<&Assets::getText>("getText")
        .staticMethod<&Assets::getBytes>("getBytes")
        .staticMethod("getBitmapData", 2,
                      [](rt::Args a) -> rt::Dynamic {
                          // A missing or null second argument counts as true, so getBitmapData(id)
                          // uses the cache.
                          return rt::Dynamic(Assets::getBitmapData(rt::fromDynamic<rt::String>(rt::arg(a, 0)),
                                                                   rt::arg(a, 1).isNull() || rt::arg(a, 1).asBool()));
                      })
        .staticMethod<&Assets::getFont>("getFont")
        .staticMethod<&Assets::getSound>("getSound");
});

}  // namespace nme
