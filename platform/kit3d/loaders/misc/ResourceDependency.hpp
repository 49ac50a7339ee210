#pragma once
// A file a model needs: where it is, and, once read, its data (bytes, or decoded bitmap data).
#include "kit/net/URLRequest.hpp"

namespace away3d {

class ParserBase;

class ResourceDependency : public rt::Object {
    RT_CLASS(ResourceDependency)
public:
    ResourceDependency(const rt::String& id, nme::URLRequest* request, const rt::Dynamic& data,
                       ParserBase* parentParser, bool retrieveAsRawData = false, bool suppressAssetEvents = false);
    ~ResourceDependency() override;
    rt::String id;
    rt::Ref<nme::URLRequest> request;
    rt::Dynamic data;
    rt::WeakRef<ParserBase> parentParser;  // the parser holds its dependencies
    bool retrieveAsRawData;
    bool suppressAssetEvents;
    bool loaded = false;
    rt::Ref<rt::Array> assets = rt::make<rt::Array>();
    void setData(const rt::Dynamic& value) { data = value, loaded = true; }
};

}  // namespace away3d
