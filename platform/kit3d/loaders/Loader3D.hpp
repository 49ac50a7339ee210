#pragma once
// Loads a model file and holds what it makes: the meshes become children of the loader, and
// every asset is announced with an "assetComplete" event (and kept in the asset library when
// useAssetLibrary is on), then "resourceComplete". Files the model refers to are read from
// beside it. A model that cannot be read or parsed sends "loadError", or throws when nobody
// listens for it.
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

private:
    void run(const std::string& data, const std::string& url, const std::string& folder, const rt::String& ns,
             ParserBase* parser);
    void fail(const std::string& url, const std::string& message);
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
