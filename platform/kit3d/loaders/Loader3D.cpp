/*
 * Each load is a Job that moves from fetch to parse, then through the dependencies one at a time,
 * and ends in complete(). Each step runs from the previous step's callback, not inside load(). A
 * Job counts only while its serial equals the loader's serial_, so a new load silently ends older
 * ones at their next callback. AssetLibrary is one shared instance whose asset list is guarded by
 * a mutex. Loaders made through it always add their assets to it.
 */
#include "kit3d/loaders/Loader3D.hpp"

#include <mutex>

#include "kit/display/BitmapData.hpp"
#include "kit/utils/ByteArray.hpp"
#include "kit3d/entities/Mesh.hpp"
#include "kit3d/events/Asset3DEvent.hpp"
#include "kit3d/loaders/misc/DependencyPath.hpp"
#include "kit3d/loaders/misc/ResourceDependency.hpp"
#include "kit3d/loaders/misc/ResourceFetch.hpp"
#include "kit3d/loaders/parsers/ParserBase.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Trace.hpp"
#include "runtime/thread/MainThread.hpp"

namespace away3d {

namespace {

// Wraps the fetched bytes as a ByteArray for parsers and image decoding.
rt::Ref<nme::ByteArray> bytesOf(const std::string& data) {
    return rt::make<nme::ByteArray>(reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

}  // namespace

// One load in flight; only the main thread touches it.
struct Loader3D::Job {
    // Set from the incremented serial_ when the job is made. Every callback returns early once the
    // two differ.
    int serial;
    // The folder is prepended to each dependency name. It is empty for loadData, so names resolve
    // against the working folder.
    std::string url, folder;
    rt::String ns;
    // given is the caller's parser. parser is the one actually used, which is given or else one
    // picked for the file.
    rt::Ref<ParserBase> given;
    rt::Ref<ParserBase> parser;
    // This is an index into the parser's list and not an iterator, because resolving a dependency
    // can append new ones.
    size_t next = 0;  // the next dependency to fetch
};

Loader3D::Loader3D(bool library, const rt::String& id) : useAssetLibrary(library), assetLibraryId(id) {}

// With no "loadError" listener the failure is thrown, so a failed load is never silent.
void Loader3D::fail(const std::string& url, const std::string& message) {
    if (!hasEventListener(rt::String(LoaderEvent::LOAD_ERROR))) rt::throwError(rt::String(message));
    dispatchEvent(rt::make<LoaderEvent>(rt::String(LoaderEvent::LOAD_ERROR), rt::String(url), rt::String(message)));
}

// The model goes on loading without the file, and the script hears why: by "loadError" when it
// listens, else in the output.
void Loader3D::refuse(const Job& job, const std::string& name, const std::string& why) {
    // Example: "Loader3D: m/a.obj names ../x.png as a file it needs, a path that climbs out of the
    // model's folder; it is not read".
    const std::string message = "Loader3D: " + (job.url.empty() ? std::string("the model") : job.url) + " names " +
                                name + " as a file it needs, " + why + "; it is not read";
    if (!hasEventListener(rt::String(LoaderEvent::LOAD_ERROR))) {
        rt::trace(rt::Dynamic(rt::String(message)));
        return;
    }
    // Unlike fail(), the event carries the refused name and not the model's URL.
    dispatchEvent(rt::make<LoaderEvent>(rt::String(LoaderEvent::LOAD_ERROR), rt::String(name), rt::String(message)));
}

void Loader3D::load(nme::URLRequest* request, const rt::Dynamic&, const rt::String& ns, ParserBase* parser) {
    // A null request or null URL gives an empty URL, and modelFolder then yields an empty folder.
    const std::string url = request && !request->url.isNull() ? request->url.str() : std::string();
    // Incrementing serial_ here is what voids any load still in flight.
    auto job = std::make_shared<Job>(Job{++serial_, url, modelFolder(url), ns, rt::Ref<ParserBase>(parser), {}, 0});
    // Holding a counted reference keeps the loader alive until the fetch callback has run.
    rt::Ref<Loader3D> self(this);
    fetchResource(request ? rt::Ref<nme::URLRequest>(request) : rt::make<nme::URLRequest>(rt::String(url)),
                  [self, job](const FetchedResource& got) {
                      // A newer load has started, so this result is dropped without any event.
                      if (job->serial != self->serial_) return;
                      if (!got.ok) return self->fail(job->url, "Loader3D: " + got.error);
                      self->parse(job, got.bytes);
                  });
}

void Loader3D::loadData(const rt::Dynamic& data, const rt::Dynamic&, const rt::String& ns, ParserBase* parser) {
    auto job = std::make_shared<Job>(Job{++serial_, "", "", ns, rt::Ref<ParserBase>(parser), {}, 0});
    std::string text;
    bool usable = true;
    if (auto* bytes = data.as<nme::ByteArray>())
        text.assign(reinterpret_cast<const char*>(bytes->data()), bytes->buffer().size());
    else if (data.isString()) text = data.rawString().str();
    else usable = false;
    rt::Ref<Loader3D> self(this);
    // The work is posted even for in-memory data, so errors and events still arrive after loadData
    // returns, on the main thread.
    rt::MainThread::post([self, job, usable, text = std::move(text)] {
        if (job->serial != self->serial_) return;
        // Bad data is reported from inside the posted task, so a listener added right after
        // loadData still hears it.
        if (!usable) return self->fail("", "Loader3D.loadData: data must be a String or a ByteArray");
        self->parse(job, text);
    });
}

void Loader3D::parse(const std::shared_ptr<Job>& job, const std::string& data) {
    // A parser passed by the caller always wins. Otherwise Parsers picks one from the URL and the
    // content.
    job->parser = job->given ? job->given : Parsers::forFile(job->url, data);
    if (!job->parser)
        return fail(job->url, Parsers::enabled() ? "Loader3D: no parser reads " + job->url
                                                 : "Loader3D: no parser is enabled (Parsers.enableAllBundled)");
    // parse() fills the parser's dependency list, which resolveNext then walks from index 0.
    job->parser->parse(data);
    resolveNext(job);
}

void Loader3D::resolveNext(const std::shared_ptr<Job>& job) {
    // Dependencies may bring further ones (an MTL names its images), so the list grows.
    // Refused names are passed over in a loop: a model may name thousands.
    rt::Ref<ResourceDependency> dep;
    DependencyPath where;
    for (;;) {
        // When no dependency is left, the load completes. This is also the path for a model that
        // has none.
        if (job->next >= job->parser->dependencies().size()) return complete(*job);
        dep = job->parser->dependencies()[job->next++];
        const std::string depUrl = dep->request && !dep->request->url.isNull() ? dep->request->url.str() : "";
        where = dependencyPath(job->folder, depUrl);
        if (where.ok) break;
        refuse(*job, depUrl, where.refusal);
        if (job->serial != serial_) return;  // a listener started another load
        // A refused dependency is still resolved, with no data, so the parser carries on without
        // that file.
        job->parser->resolveDependency(*dep);
    }
    rt::Ref<Loader3D> self(this);
    // Only one fetch is in flight per job. Its callback calls resolveNext again, which chains the
    // dependencies in order.
    fetchResource(rt::make<nme::URLRequest>(rt::String(where.location)), [self, job, dep](const FetchedResource& got) {
        if (job->serial != self->serial_) return;
        // Raw dependencies get the bytes themselves. Any other dependency is decoded as an image.
        // A failed fetch sets no data and is still resolved.
        if (got.ok && dep->retrieveAsRawData) {
            dep->setData(rt::Dynamic(bytesOf(got.bytes)));
        } else if (got.ok) {
            try {
                dep->setData(rt::Dynamic(nme::BitmapData::loadFromByteArray(bytesOf(got.bytes).get(), nullptr)));
            } catch (const rt::Thrown&) {
                dep->setData(rt::Dynamic());  // an unreadable image leaves its material plain
            }
        }
        job->parser->resolveDependency(*dep);
        self->resolveNext(job);
    });
}

// finish() lets the parser build its assets from all the resolved data before they are announced.
void Loader3D::complete(const Job& job) {
    job.parser->finish();
    for (const auto& asset : job.parser->assets()) {
        // The name is kept and the job's namespace applied; a null namespace becomes "default".
        asset->resetAssetPath(asset->get_name(), job.ns);
        // Only meshes without a parent are attached, so a mesh the parser already placed under
        // another node stays there.
        if (auto* mesh = dynamic_cast<Mesh*>(asset.get()); mesh && !mesh->parentNode()) addChild(mesh);
        if (useAssetLibrary) AssetLibrary::addAsset(asset.get());
        auto event =
            rt::make<Asset3DEvent>(rt::String(Asset3DEvent::ASSET_COMPLETE), rt::Dynamic(asset), asset->get_name());
        dispatchEvent(event);
        // The library gets a clone, not the same event object, because that one was already
        // dispatched here.
        if (useAssetLibrary) AssetLibrary::getInstance()->dispatchEvent(event->clone());
    }
    // Sent only after every asset's event, so listeners can count on having seen them all.
    auto done = rt::make<LoaderEvent>(rt::String(LoaderEvent::RESOURCE_COMPLETE), rt::String(job.url));
    dispatchEvent(done);
    if (useAssetLibrary) AssetLibrary::getInstance()->dispatchEvent(done->clone());
}

namespace {
// Guards the single instance's asset list, because the library may be used from any thread.
std::mutex libraryLock;
}

rt::Ref<AssetLibrary> AssetLibrary::getInstance(const rt::String&) {
    // The key is ignored, so every caller shares one instance. Its function-local static is
    // created once, even under concurrent first calls.
    static rt::Ref<AssetLibrary> instance = rt::make<AssetLibrary>();
    return instance;
}

// Returns the first asset with that name. A null namespace matches any namespace. No match gives
// an empty Dynamic.
rt::Dynamic AssetLibrary::getAsset(const rt::String& name, const rt::String& ns) {
    std::lock_guard<std::mutex> g(libraryLock);
    for (const auto& a : getInstance()->assets)
        if (a->get_name() == name.view() && (ns.isNull() || a->get_assetNamespace() == ns.view()))
            return rt::Dynamic(a);
    return rt::Dynamic();
}

// Null is ignored. The same asset added twice is listed twice.
void AssetLibrary::addAsset(NamedAssetBase* asset) {
    if (!asset) return;
    std::lock_guard<std::mutex> g(libraryLock);
    getInstance()->assets.emplace_back(asset);
}

// Every entry for that asset is removed, then the asset is disposed if asked.
void AssetLibrary::removeAsset(NamedAssetBase* asset, bool dispose) {
    std::lock_guard<std::mutex> g(libraryLock);
    std::erase_if(getInstance()->assets, [&](const auto& a) { return a.get() == asset; });
    if (asset && dispose) asset->dispose();
}

// The list is swapped out under the lock and disposed outside it, so dispose() never runs while
// the lock is held.
void AssetLibrary::removeAllAssets(bool dispose) {
    std::vector<rt::Ref<NamedAssetBase>> all;
    {
        std::lock_guard<std::mutex> g(libraryLock);
        all.swap(getInstance()->assets);
    }
    if (dispose)
        for (auto& a : all) a->dispose();
}

// Loaders made here have useAssetLibrary on, so everything they load also enters the library.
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
        .method<&Loader3D::load>("load(request, context, ns, parser)")
        .method<&Loader3D::loadData>("loadData(data, context, ns, parser)")
        .staticMethod<&Loader3D::enableParser>("enableParser")
        .staticMethod<&Loader3D::enableParsers>("enableParsers");
});

namespace {
// Listeners on the library class go to its one instance.
rt::Dynamic addLibraryListener(rt::Args a) {
    // The static addEventListener forwards the event type and listener to the shared instance.
    // Argument 0 must convert to a String.
    AssetLibrary::getInstance()->addEventListener(rt::fromDynamic<rt::String>(rt::arg(a, 0)), rt::arg(a, 1));
    return rt::Dynamic();
}
rt::Dynamic removeLibraryListener(rt::Args a) {
    AssetLibrary::getInstance()->removeEventListener(rt::fromDynamic<rt::String>(rt::arg(a, 0)), rt::arg(a, 1));
    return rt::Dynamic();
}
}  // namespace

// Registers the library's static methods for the script, with their defaults.
RT_REGISTER(AssetLibrary, "away3d.library.AssetLibrary", [](rt::ClassBuilder<AssetLibrary>& b) {
    // One for the process; its list is changed under the library's lock.
    b.threadUse(rt::ThreadUse::AnyThread);
    b.extends<nme::EventDispatcher>()
        .staticMethod<&AssetLibrary::getInstance>("getInstance", rt::defaults("default"))
        .staticMethod<&AssetLibrary::getAsset>("getAsset(name, ns)", rt::defaults(rt::Dynamic()))
        .staticMethod<&AssetLibrary::addAsset>("addAsset(asset)")
        .staticMethod<&AssetLibrary::removeAsset>("removeAsset(asset, dispose)", rt::defaults(true))
        .staticMethod<&AssetLibrary::removeAllAssets>("removeAllAssets(dispose)", rt::defaults(true))
        .staticMethod<&AssetLibrary::load>("load(request, context, ns, parser)")
        .staticMethod<&AssetLibrary::loadData>("loadData(data, context, ns, parser)")
        .staticMethod<&AssetLibrary::enableParser>("enableParser")
        .staticMethod<&AssetLibrary::enableParsers>("enableParsers")
        .staticMethod("addEventListener", 2, &addLibraryListener)
        .staticMethod("removeEventListener", 2, &removeLibraryListener);
});

}  // namespace away3d
