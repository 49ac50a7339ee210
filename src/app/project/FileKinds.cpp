// The file-kind look-ups of ProjectHelper.
#include <initializer_list>
#include <unordered_map>

#include "app/project/MimeTable.hpp"
#include "app/project/ProjectHelper.hpp"

namespace kestrin::project {

namespace {

// False for a null string; otherwise an exact, case-sensitive match against any listed text, so
// "LUA" is not "lua".
bool isOneOf(const rt::String& s, std::initializer_list<std::string_view> texts) {
    if (s.isNull()) return false;
    for (std::string_view t : texts)
        if (s.view() == t) return true;
    return false;
}

// Built once from the table and never freed; its keys and values view the table's own text.
// emplace keeps the first value of a key, so an extension listed twice maps to its first MIME
// type.
const std::unordered_map<std::string_view, std::string_view>& mimeIndex() {
    static const auto* index = [] {
        auto* m = new std::unordered_map<std::string_view, std::string_view>();
        for (const MimeMapping& pair : mimeMappings()) m->emplace(pair.key, pair.mimeType);
        return m;
    }();
    return *index;
}

}  // namespace

// The order of the checks settles conflicts: the extension "lua" or "js" wins over any MIME type,
// and a text MIME type wins over the extension. E.g. extension "txt" with MIME "text/xml" gives
// TEXT, because the "txt" check comes before the XML one.
EditorType ProjectHelper::getEditorType(const rt::String& extension, const rt::String& mimeType) {
    if (isOneOf(extension, {"lua"})) return EditorType::LUA_SCRIPT;
    if (isOneOf(extension, {"js"})) return EditorType::JAVA_SCRIPT;
    if (isOneOf(mimeType, {"application/javascript", "application/x-javascript", "text/javascript"}))
        return EditorType::JAVA_SCRIPT;
    if (isOneOf(mimeType, {"text/plain", "application/json"})) return EditorType::TEXT;
    if (isOneOf(extension, {"txt"})) return EditorType::TEXT;
    if (isOneOf(mimeType, {"text/xml", "application/xml", "text/html", "application/xhtml+xml", "image/svg+xml"}) ||
        isOneOf(extension, {"xml", "html", "htm", "shtml", "shtm", "xhtml", "svg"}))
        return EditorType::XML;
    return EditorType::UNKNOWN;
}

// An unlisted, empty or null extension falls back to "text/plain".
rt::String ProjectHelper::getScriptContentTypeByExtension(const rt::String& extension) {
    if (isOneOf(extension, {"xml"})) return rt::String("text/xml");
    if (isOneOf(extension, {"html", "htm", "shtml", "shtm"})) return rt::String("text/html");
    if (isOneOf(extension, {"xhtml"})) return rt::String("application/xhtml+xml");
    if (isOneOf(extension, {"svg"})) return rt::String("image/svg+xml");
    if (isOneOf(extension, {"js"})) return rt::String("application/javascript");
    return rt::String("text/plain");
}

rt::String ProjectHelper::getMimeType(const rt::String& extension) {
    if (extension.isNull()) return rt::String("application/octet-stream");
    // A missing leading "." is added, so "png" and ".png" find the same entry; no entry gives
    // "application/octet-stream".
    std::string key = extension.view().starts_with('.') ? extension.str() : "." + extension.str();
    auto it = mimeIndex().find(key);
    return rt::String(it == mimeIndex().end() ? std::string_view("application/octet-stream") : it->second);
}

}  // namespace kestrin::project
