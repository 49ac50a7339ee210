#include "lua/api/LuaProject.hpp"

#include "kit/utils/ByteArray.hpp"
#include "lua/ApiTables.hpp"
#include "lua/DefaultLuaVars.hpp"
#include "lua/api/Declaration.hpp"
#include "runtime/core/Error.hpp"

namespace kestrin::lua {

namespace {

constexpr const char* kProjectRoot = "assets/project";

rt::Dynamic readProjectFile(const rt::String& path, bool asString) {
    return LuaProject::getResource(rt::String(kProjectRoot) + DefaultLuaVars::normalizePath(path), asString);
}

}  // namespace

rt::Dynamic LuaProject::getResource(const rt::String& path, bool asString) {
    rt::Ref<nme::ByteArray> bytes = nme::ByteArray::readFile(path);
    if (!bytes) return rt::Dynamic();
    if (asString) return rt::Dynamic(bytes->asString());
    return rt::Dynamic(bytes);
}

rt::Ref<rt::Anon> LuaProject::getDeclaration() {
    auto table = api::record();
    table->set("isExported", true);
    table->set("getBytes", api::function(1, "(path: String): nme.utils.ByteArray",
                                         [](const api::Params& p) { return readProjectFile(p.text(0), false); }));
    table->set("getText", api::function(1, "(path: String): String", [](const api::Params& p) {
                   rt::Dynamic text = readProjectFile(p.text(0), true);
                   return text.isNull() ? rt::Dynamic(rt::String("")) : text;
               }));
    return table;
}

// Web sessions and the run view take their project table from here: one record for all, as it
// reads nothing of its session and nothing writes it (each VM gets its own copy).
[[maybe_unused]] static const bool projectTableRegistered =
    (registerProjectTable([] {
         static const rt::Dynamic table(LuaProject::getDeclaration());
         return table;
     }),
     true);

}  // namespace kestrin::lua
