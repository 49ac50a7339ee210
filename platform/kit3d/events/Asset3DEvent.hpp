#pragma once
// Sent by loaders and the asset library as each asset of a model is ready.
#include "kit/events/Event.hpp"

namespace away3d {

class Asset3DEvent : public nme::Event {
    RT_CLASS(Asset3DEvent)
public:
    static constexpr const char* ASSET_COMPLETE = "assetComplete";
    static constexpr const char* ASSET_RENAME = "assetRename";
    static constexpr const char* ASSET_CONFLICT_RESOLVED = "assetConflictResolved";

    Asset3DEvent(rt::String type, rt::Dynamic asset, rt::String prevName);
    rt::Dynamic asset;
    rt::String assetPrevName;
    rt::Ref<nme::Event> clone() const override;
};

// Sent by loaders when a whole resource, or one of its dependencies, is loaded or fails.
class LoaderEvent : public nme::Event {
    RT_CLASS(LoaderEvent)
public:
    static constexpr const char* RESOURCE_COMPLETE = "resourceComplete";
    static constexpr const char* DEPENDENCY_COMPLETE = "dependencyComplete";
    static constexpr const char* LOAD_ERROR = "loadError";

    LoaderEvent(rt::String type, rt::String url, rt::String message = rt::String());
    rt::String url;
    rt::String message;
    rt::Ref<nme::Event> clone() const override;
};

}  // namespace away3d
