#pragma once
// What every asset of the kit has: a name, an id, a kind (one of the Asset3DType texts) and
// the ability to send events.
#include "kit/events/EventDispatcher.hpp"

namespace away3d {

class NamedAssetBase : public nme::EventDispatcher {
    RT_CLASS(NamedAssetBase)
public:
    explicit NamedAssetBase(rt::String name = rt::String("null"));

    const rt::String& get_name() const { return name_; }
    void set_name(const rt::String& name) { name_ = name; }
    const rt::String& get_id() const { return id_; }
    void set_id(const rt::String& id) { id_ = id; }
    const rt::String& get_assetNamespace() const { return namespace_; }
    virtual rt::String get_assetType() const { return rt::String(); }
    void resetAssetPath(const rt::String& name, const rt::String& ns, bool overrideOriginal = true);
    virtual void dispose() {}

private:
    rt::String name_;
    rt::String id_;
    rt::String namespace_ = rt::String("default");
};

}  // namespace away3d
