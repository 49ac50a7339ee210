#include "lua/api/LuaProject.hpp"

#include "kit/utils/ByteArray.hpp"
#include "lua/api/Declaration.hpp"
#include "runtime/core/Error.hpp"

namespace kestrin::lua {

namespace {

constexpr const char* kProjectRoot = "assets/project";

// TODO(merge): replaced by DefaultLuaVars::normalizePath once the sessions side lands.
rt::String normalizePath(const rt::String& path) {
    std::string text(path.view());
    const auto first = text.find_first_not_of(" \t\r\n");
    if (path.isNull() || first == std::string::npos) rt::throwError("Empty path");
    text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    for (char& c : text)
        if (c == '\\') c = '/';
    if (text[0] != '/') rt::throwError(rt::String("Incorrect path: ") + text);
    return rt::String(text);
}

rt::Dynamic readProjectFile(const rt::String& path, bool asString) {
    return LuaProject::getResource(rt::String(kProjectRoot) + normalizePath(path), asString);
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
    table->set("getBytes", api::function(1, [](const api::Params& p) { return readProjectFile(p.text(0), false); }));
    table->set("getText", api::function(1, [](const api::Params& p) {
        rt::Dynamic text = readProjectFile(p.text(0), true);
        return text.isNull() ? rt::Dynamic(rt::String("")) : text;
    }));
    return table;
}

}  // namespace kestrin::lua
