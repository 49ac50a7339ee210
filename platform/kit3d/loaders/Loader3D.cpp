#include "kit3d/loaders/Loader3D.hpp"

#include <fstream>
#include <iterator>
#include <mutex>

#include "kit/display/BitmapData.hpp"
#include "kit/utils/ByteArray.hpp"
#include "kit3d/entities/Mesh.hpp"
#include "kit3d/events/Asset3DEvent.hpp"
#include "kit3d/loaders/misc/ResourceDependency.hpp"
#include "kit3d/loaders/parsers/ParserBase.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"

namespace away3d {

namespace {

bool readFile(const std::string& path, std::string* out) {
    std::string p = path.rfind("file://", 0) == 0 ? path.substr(7) : path;
    std::ifstream in(p, std::ios::binary);
    if (p.empty() || !in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

std::string folderOf(const std::string& url) {
    const size_t slash = url.find_last_of('/');
    return slash == std::string::npos ? std::string() : url.substr(0, slash + 1);
}

}  // namespace

Loader3D::Loader3D(bool library, const rt::String& id) : useAssetLibrary(library), assetLibraryId(id) {}

void Loader3D::fail(const std::string& url, const std::string& message) {
    if (!hasEventListener(rt::String(LoaderEvent::LOAD_ERROR))) rt::throwError(rt::String(message));
    dispatchEvent(rt::make<LoaderEvent>(rt::String(LoaderEvent::LOAD_ERROR), rt::String(url), rt::String(message)));
}

void Loader3D::load(nme::URLRequest* request, const rt::Dynamic&, const rt::String& ns, ParserBase* parser) {
    const std::string url = request && !request->url.isNull() ? request->url.str() : std::string();
    std::string data;
    if (!readFile(url, &data)) return fail(url, "Loader3D: cannot read " + url);
    run(data, url, folderOf(url), ns, parser);
}

void Loader3D::loadData(const rt::Dynamic& data, const rt::Dynamic&, const rt::String& ns, ParserBase* parser) {
    std::string text;
    if (auto* bytes = data.as<nme::ByteArray>()) text.assign(reinterpret_cast<const char*>(bytes->data()), bytes->buffer().size());
    else if (data.isString()) text = data.rawString().str();
    else return fail("", "Loader3D.loadData: data must be a String or a ByteArray");
    run(text, "", "", ns, parser);
}

void Loader3D::run(const std::string& data, const std::string& url, const std::string& folder, const rt::String& ns,
                   ParserBase* given) {
    rt::Ref<ParserBase> parser = given ? rt::Ref<ParserBase>(given) : Parsers::forFile(url, data);
    if (!parser)
        return fail(url, Parsers::enabled() ? "Loader3D: no parser reads " + url
                                            : "Loader3D: no parser is enabled (Parsers.enableAllBundled)");
    parser->parse(data);
    // Dependencies may bring further ones (an MTL names its images), so the list grows.
    for (size_t i = 0; i < parser->dependencies().size(); ++i) {
        rt::Ref<ResourceDependency> dep = parser->dependencies()[i];
        std::string bytes;
        const std::string depUrl = dep->request && !dep->request->url.isNull() ? dep->request->url.str() : "";
        const bool isAbsolute = !depUrl.empty() && depUrl[0] == '/';
        if (readFile(isAbsolute ? depUrl : folder + depUrl, &bytes)) {
            auto array = rt::make<nme::ByteArray>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            if (dep->retrieveAsRawData) {
                dep->setData(rt::Dynamic(array));
            } else {
                try {
                    dep->setData(rt::Dynamic(nme::BitmapData::loadFromByteArray(array.get(), nullptr)));
                } catch (const rt::Thrown&) {
                    dep->setData(rt::Dynamic());  // an unreadable image leaves its material plain
                }
            }
        }
        parser->resolveDependency(*dep);
    }
    parser->finish();
    for (const auto& asset : parser->assets()) {
        asset->resetAssetPath(asset->get_name(), ns);
        if (auto* mesh = dynamic_cast<Mesh*>(asset.get()); mesh && !mesh->parentNode()) addChild(mesh);
        if (useAssetLibrary) AssetLibrary::addAsset(asset.get());
        auto event = rt::make<Asset3DEvent>(rt::String(Asset3DEvent::ASSET_COMPLETE), rt::Dynamic(asset), asset->get_name());
        dispatchEvent(event);
        if (useAssetLibrary) AssetLibrary::getInstance()->dispatchEvent(event->clone());
    }
    auto done = rt::make<LoaderEvent>(rt::String(LoaderEvent::RESOURCE_COMPLETE), rt::String(url));
    dispatchEvent(done);
    if (useAssetLibrary) AssetLibrary::getInstance()->dispatchEvent(done->clone());
}

namespace {
std::mutex libraryLock;
}

rt::Ref<AssetLibrary> AssetLibrary::getInstance(const rt::String&) {
    static rt::Ref<AssetLibrary> instance = rt::make<AssetLibrary>();
    return instance;
}

rt::Dynamic AssetLibrary::getAsset(const rt::String& name, const rt::String& ns) {
    std::lock_guard<std::mutex> g(libraryLock);
    for (const auto& a : getInstance()->assets)
        if (a->get_name() == name.view() && (ns.isNull() || a->get_assetNamespace() == ns.view())) return rt::Dynamic(a);
    return rt::Dynamic();
}

void AssetLibrary::addAsset(NamedAssetBase* asset) {
    if (!asset) return;
    std::lock_guard<std::mutex> g(libraryLock);
    getInstance()->assets.emplace_back(asset);
}

void AssetLibrary::removeAsset(NamedAssetBase* asset, bool dispose) {
    std::lock_guard<std::mutex> g(libraryLock);
    std::erase_if(getInstance()->assets, [&](const auto& a) { return a.get() == asset; });
    if (asset && dispose) asset->dispose();
}

void AssetLibrary::removeAllAssets(bool dispose) {
    std::vector<rt::Ref<NamedAssetBase>> all;
    {
        std::lock_guard<std::mutex> g(libraryLock);
        all.swap(getInstance()->assets);
    }
    if (dispose)
        for (auto& a : all) a->dispose();
}

rt::Ref<Loader3D> AssetLibrary::load(nme::URLRequest* request, const rt::Dynamic& context, const rt::String& ns,
                                     ParserBase* parser) {
    auto loader = rt::make<Loader3D>(true);
    loader->load(request, context, ns, parser);
    return loader;
}

rt::Ref<Loader3D> AssetLibrary::loadData(const rt::Dynamic& data, const rt::Dynamic& context, const rt::String& ns,
                                         ParserBase* parser) {
    auto loader = rt::make<Loader3D>(true);
    loader->loadData(data, context, ns, parser);
    return loader;
}

RT_REGISTER(Loader3D, "away3d.loaders.Loader3D", [](rt::ClassBuilder<Loader3D>& b) {
    b.extends<ObjectContainer3D>()
        .constructor<bool, rt::String>(rt::defaults(true, rt::Dynamic()))
        .field<&Loader3D::useAssetLibrary>("useAssetLibrary")
        .field<&Loader3D::assetLibraryId>("assetLibraryId")
        .method<&Loader3D::load>("load")
        .method<&Loader3D::loadData>("loadData")
        .staticMethod<&Loader3D::enableParser>("enableParser")
        .staticMethod<&Loader3D::enableParsers>("enableParsers");
});

namespace {
// Listeners on the library class go to its one instance.
rt::Dynamic addLibraryListener(rt::Args a) {
    AssetLibrary::getInstance()->addEventListener(rt::fromDynamic<rt::String>(rt::arg(a, 0)), rt::arg(a, 1));
    return rt::Dynamic();
}
rt::Dynamic removeLibraryListener(rt::Args a) {
    AssetLibrary::getInstance()->removeEventListener(rt::fromDynamic<rt::String>(rt::arg(a, 0)), rt::arg(a, 1));
    return rt::Dynamic();
}
}  // namespace

RT_REGISTER(AssetLibrary, "away3d.library.AssetLibrary", [](rt::ClassBuilder<AssetLibrary>& b) {
    b.extends<nme::EventDispatcher>()
        .staticMethod<&AssetLibrary::getInstance>("getInstance", rt::defaults("default"))
        .staticMethod<&AssetLibrary::getAsset>("getAsset", rt::defaults(rt::Dynamic()))
        .staticMethod<&AssetLibrary::addAsset>("addAsset")
        .staticMethod<&AssetLibrary::removeAsset>("removeAsset", rt::defaults(true))
        .staticMethod<&AssetLibrary::removeAllAssets>("removeAllAssets", rt::defaults(true))
        .staticMethod<&AssetLibrary::load>("load")
        .staticMethod<&AssetLibrary::loadData>("loadData")
        .staticMethod<&AssetLibrary::enableParser>("enableParser")
        .staticMethod<&AssetLibrary::enableParsers>("enableParsers")
        .staticMethod("addEventListener", 2, &addLibraryListener)
        .staticMethod("removeEventListener", 2, &removeLibraryListener);
});

}  // namespace away3d
