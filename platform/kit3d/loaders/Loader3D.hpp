#pragma once
// Loads a model file and holds what it makes: the meshes become children of the loader, and
// every asset is announced with an "assetComplete" event (and kept in the asset library when
// useAssetLibrary is on), then "resourceComplete". Loading never happens inside the call: the
// file (and each file the model refers to, read from beside it) is fetched in the background
// and parsed on the main thread, where the events go out. A model that cannot be read or parsed
// sends "loadError", or reports the failure as an uncaught error when nobody listens for it. A
// file the model names outside its own folder is not read: the model loads without it, after a
// "loadError" naming it (or a trace when nobody listens). A newer load voids an older one that
// has not finished.
#include <memory>

#include "kit/net/URLRequest.hpp"
#include "kit3d/containers/ObjectContainer3D.hpp"

namespace away3d {

class ParserBase;

class Loader3D : public ObjectContainer3D {
    RT_CLASS(Loader3D)
public:
    explicit Loader3D(bool useAssetLibrary = true, const rt::String& assetLibraryId = rt::String());
    bool useAssetLibrary;
    rt::String assetLibraryId;

    void load(nme::URLRequest* request, const rt::Dynamic& context, const rt::String& ns, ParserBase* parser);
    // `data` is the model's text or a ByteArray; dependencies are read relative to the working folder.
    void loadData(const rt::Dynamic& data, const rt::Dynamic& context, const rt::String& ns, ParserBase* parser);
    static void enableParser(const rt::Dynamic&) {}
    static void enableParsers(const rt::Dynamic&) {}

    struct Job;

private:
    void parse(const std::shared_ptr<Job>& job, const std::string& data);
    void resolveNext(const std::shared_ptr<Job>& job);
    void complete(const Job& job);
    void fail(const std::string& url, const std::string& message);
    void refuse(const Job& job, const std::string& name, const std::string& why);
    int serial_ = 0;
};

// The assets loaded so far, by name, and a dispatcher for their events.
class AssetLibrary : public nme::EventDispatcher {
    RT_CLASS(AssetLibrary)
public:
    AssetLibrary() = default;
    static rt::Ref<AssetLibrary> getInstance(const rt::String& key = rt::String("default"));
    static rt::Dynamic getAsset(const rt::String& name, const rt::String& ns);
    static void addAsset(NamedAssetBase* asset);
    static void removeAsset(NamedAssetBase* asset, bool dispose);
    static void removeAllAssets(bool dispose);
    static rt::Ref<Loader3D> load(nme::URLRequest* request, const rt::Dynamic& context, const rt::String& ns,
                                  ParserBase* parser);
    static rt::Ref<Loader3D> loadData(const rt::Dynamic& data, const rt::Dynamic& context, const rt::String& ns,
                                      ParserBase* parser);
    static void enableParser(const rt::Dynamic&) {}
    static void enableParsers(const rt::Dynamic&) {}

    std::vector<rt::Ref<NamedAssetBase>> assets;
};

}  // namespace away3d
