/*
 * Gives every named asset a process-wide numeric id at construction. resetAssetPath is how a
 * loader renames an asset and files it under a namespace.
 */
#include "kit3d/library/assets/NamedAssetBase.hpp"

#include <atomic>

#include "runtime/core/ClassBuilder.hpp"

namespace away3d {

namespace {
// The counter starts at 1 and is atomic, so assets made on different threads still get distinct
// ids.
std::atomic<unsigned> nextId{1};
}

// Ids are decimal texts: "1", then "2", and so on. set_id can overwrite one later, so uniqueness
// holds only for ids made here.
NamedAssetBase::NamedAssetBase(rt::String name) : name_(std::move(name)) { id_ = rt::String(std::to_string(nextId++)); }

void NamedAssetBase::resetAssetPath(const rt::String& name, const rt::String& ns, bool) {
    name_ = name;
    // A null namespace falls back to "default", the same value a new asset starts with.
    namespace_ = ns.isNull() ? rt::String("default") : ns;
}

RT_REGISTER(NamedAssetBase, "away3d.library.assets.NamedAssetBase", [](rt::ClassBuilder<NamedAssetBase>& b) {
    b.extends<nme::EventDispatcher>()
        .property<&NamedAssetBase::get_name, &NamedAssetBase::set_name>("name")
        .property<&NamedAssetBase::get_id, &NamedAssetBase::set_id>("id")
        .property<&NamedAssetBase::get_assetNamespace>("assetNamespace")
        .property<&NamedAssetBase::get_assetType>("assetType")
        .method<&NamedAssetBase::resetAssetPath>("resetAssetPath(name, ns, overrideOriginal)", rt::defaults(true))
        .method<&NamedAssetBase::dispose>("dispose");
});

}  // namespace away3d
