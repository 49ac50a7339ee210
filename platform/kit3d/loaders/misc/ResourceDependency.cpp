/*
 * Holds one file a parsed model needs and registers it with the script runtime. A parser creates
 * it with empty data, and setData later stores the data and marks it loaded for the parser to read
 * back. The parent parser is held weakly, so a dependency never keeps its parser alive.
 */
#include "kit3d/loaders/misc/ResourceDependency.hpp"

#include "kit3d/loaders/parsers/ParserBase.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace away3d {

ResourceDependency::ResourceDependency(const rt::String& i, nme::URLRequest* r, const rt::Dynamic& d, ParserBase* p,
                                       bool raw, bool suppress)
    : id(i), request(r), data(d), parentParser(p), retrieveAsRawData(raw), suppressAssetEvents(suppress) {}
ResourceDependency::~ResourceDependency() = default;

RT_REGISTER(ResourceDependency, "away3d.loaders.misc.ResourceDependency", [](rt::ClassBuilder<ResourceDependency>& b) {
    // Scripts may leave out the last two arguments, which then default to false, as the C++
    // defaults do.
    b.constructor<rt::String, nme::URLRequest*, rt::Dynamic, ParserBase*, bool, bool>(
         "id, request, data, parentParser, retrieveAsRawData, suppressAssetEvents", rt::defaults(false, false))
        .field<&ResourceDependency::id>("id", false)
        .field<&ResourceDependency::request>("request", false)
        .field<&ResourceDependency::data>("data", rt::nullable)
        .field<&ResourceDependency::retrieveAsRawData>("retrieveAsRawData", false)
        .field<&ResourceDependency::suppressAssetEvents>("suppresAssetEvents", false)
        .field<&ResourceDependency::loaded>("loaded", false)
        .field<&ResourceDependency::assets>("assets", false)
        .property("parentParser", [](ResourceDependency& d) { return rt::Dynamic(d.parentParser.lock()); })
        .method<&ResourceDependency::setData>("setData(value)");
});

}  // namespace away3d
