#pragma once
// A model parser: turns a file's text or bytes into assets (meshes, geometries, materials,
// textures). Files the model refers to (an OBJ's MTL, a material's images) are dependencies
// that the loader reads and hands back before the parser finishes.
#include <vector>

#include "kit3d/library/assets/NamedAssetBase.hpp"
#include "runtime/core/Containers.hpp"

namespace away3d {

class ResourceDependency;

class ParserBase : public nme::EventDispatcher {
    RT_CLASS(ParserBase)
public:
    explicit ParserBase(rt::String dataFormat) : dataFormat(std::move(dataFormat)) {}
    ~ParserBase() override;

    rt::String dataFormat;
    // Reads the model; dependencies() then lists what it still needs.
    virtual void parse(const std::string& data) {}
    // The loader's answer for one dependency (its data null when it could not be read).
    virtual void resolveDependency(ResourceDependency& dependency) {}
    // Builds what depends on the dependencies; the assets are then complete.
    virtual void finish() {}

    const std::vector<rt::Ref<ResourceDependency>>& dependencies() const { return dependencies_; }
    const std::vector<rt::Ref<NamedAssetBase>>& assets() const { return assets_; }
    rt::Ref<rt::Array> get_dependencies() const;

protected:
    void addDependency(const rt::String& id, const rt::String& url, bool raw);
    void finalizeAsset(NamedAssetBase* asset, const rt::String& name);
    std::vector<rt::Ref<ResourceDependency>> dependencies_;
    std::vector<rt::Ref<NamedAssetBase>> assets_;
};

class ParserDataFormat : public rt::Object {
    RT_CLASS(ParserDataFormat)
public:
    static constexpr const char* BINARY = "binary";
    static constexpr const char* PLAIN_TEXT = "plainText";
};

// The parsers the kit bundles, chosen by file extension or by content.
class Parsers : public rt::Object {
    RT_CLASS(Parsers)
public:
    static void enableAllBundled();
    static bool enabled();
    // A parser for the file, or null when no enabled parser reads it.
    static rt::Ref<ParserBase> forFile(const std::string& url, const std::string& data);
};

}  // namespace away3d
