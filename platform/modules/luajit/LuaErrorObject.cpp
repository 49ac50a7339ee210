#include "LuaErrorObject.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "runtime/core/Dynamic.hpp"

namespace luajit {

namespace {

constexpr size_t kMostFieldsShown = 6;
constexpr size_t kMostFieldsRead = 64;
constexpr size_t kMostTextBytes = 40;

// "file:line: " of the innermost script frame: error itself and the host's C entries stand aside.
std::string raisePosition(lua_State* L) {
    lua_Debug ar;
    for (int level = 1; lua_getstack(L, level, &ar); ++level) {
        if (!lua_getinfo(L, "Sl", &ar) || *ar.what == 'C' || (ar.source && *ar.source == '=')) continue;
        if (ar.currentline <= 0) return {};
        return std::string(ar.short_src) + ":" + std::to_string(ar.currentline) + ": ";
    }
    return {};
}

int callToString(lua_State* L) {
    if (!luaL_callmeta(L, 1, "__tostring") || lua_type(L, -1) != LUA_TSTRING) lua_pushnil(L);
    return 1;
}

// The text of the value's __tostring, or empty when it has none, fails or gives no text.
std::string ownText(lua_State* L, int index) {
    if (!lua_getmetatable(L, index)) return {};
    lua_pop(L, 1);
    lua_pushcfunction(L, callToString);
    lua_pushvalue(L, index);
    std::string text;
    if (lua_pcall(L, 1, 1, 0) == 0 && lua_type(L, -1) == LUA_TSTRING) {
        size_t length = 0;
        const char* s = lua_tolstring(L, -1, &length);
        text.assign(s, length);
    }
    lua_pop(L, 1);
    return text;
}

std::string shortText(lua_State* L, int index) {
    size_t length = 0;
    const char* s = lua_tolstring(L, index, &length);
    std::string text(s, std::min(length, kMostTextBytes));
    return "\"" + text + (length > kMostTextBytes ? "...\"" : "\"");
}

bool isName(const char* s, size_t length) {
    if (length == 0 || std::isdigit(static_cast<unsigned char>(*s))) return false;
    for (size_t i = 0; i < length; ++i)
        if (!std::isalnum(static_cast<unsigned char>(s[i])) && s[i] != '_') return false;
    return true;
}

// A key or value as the script would write it; numbers are read, not converted in place, so
// that a key stays fit for lua_next.
std::string valueText(lua_State* L, int index) {
    switch (lua_type(L, index)) {
        case LUA_TSTRING:
            return shortText(L, index);
        case LUA_TNUMBER:
            return rt::numberToString(lua_tonumber(L, index)).str();
        case LUA_TBOOLEAN:
            return lua_toboolean(L, index) ? "true" : "false";
        default:
            return lua_typename(L, lua_type(L, index));
    }
}

std::string keyText(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TSTRING) {
        size_t length = 0;
        const char* s = lua_tolstring(L, index, &length);
        if (isName(s, length)) return std::string(s, length);
    }
    return "[" + valueText(L, index) + "]";
}

struct Field {
    bool numbered;
    double number;
    std::string key, value;
};

// "{[1] = "a", code = 7}": numbered fields first, by number, then the others by name, read raw;
// the first few of a table's first fields.
std::string fieldsText(lua_State* L, int index) {
    std::vector<Field> fields;
    bool more = false;
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        if (fields.size() == kMostFieldsRead) {
            more = true;
            lua_pop(L, 2);
            break;
        }
        const bool numbered = lua_type(L, -2) == LUA_TNUMBER;
        fields.push_back({numbered, numbered ? lua_tonumber(L, -2) : 0, keyText(L, -2), valueText(L, -1)});
        lua_pop(L, 1);
    }
    std::sort(fields.begin(), fields.end(), [](const Field& a, const Field& b) {
        if (a.numbered != b.numbered) return a.numbered;
        return a.numbered ? a.number < b.number : a.key < b.key;
    });
    std::string text = "{";
    for (size_t i = 0; i < fields.size() && i < kMostFieldsShown; ++i)
        text += (i ? ", " : "") + fields[i].key + " = " + fields[i].value;
    if (more || fields.size() > kMostFieldsShown) text += ", ...";
    return text + "}";
}

}  // namespace

rt::String describeErrorObject(lua_State* L, int index) {
    const int type = lua_type(L, index);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) return rt::String();
    index = index < 0 ? lua_gettop(L) + index + 1 : index;
    std::string text = ownText(L, index);
    if (text.empty()) {
        text = std::string("(error object is a ") + lua_typename(L, type) + " value";
        if (type == LUA_TTABLE) text += ": " + fieldsText(L, index);
        if (type == LUA_TBOOLEAN) text += ": " + valueText(L, index);
        text += ")";
    }
    return rt::String(raisePosition(L) + text);
}

}  // namespace luajit
