#include "LuaValues.hpp"
#include "LuaTraceback.hpp"

#include <algorithm>
#include <cmath>
#include <new>
#include <string_view>
#include <typeinfo>

#include "LuaFunctions.hpp"
#include "LuaHostObjects.hpp"
#include "LuaLazyTables.hpp"
#include "LuaRegistry.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/LazyRecord.hpp"

namespace luajit {

namespace {

void checkNesting(lua_State* L, int depth) {
    if (depth >= kMaxNesting) rt::throwError(rt::String("Value too deeply nested to pass between Lua and the host"));
    luaL_checkstack(L, 6, "value too deeply nested");
}

// A class binding reads what it lacks from its class object, so `TextFieldType.INPUT` gives what
// `TextFieldType._.INPUT` does.
int bindingIndex(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);  // scripts reach it through getmetatable
    lua_pushliteral(L, "_");
    lua_rawget(L, 1);
    if (lua_isnil(L, -1)) return 1;
    lua_pushvalue(L, 2);
    lua_gettable(L, -2);
    return 1;
}

bool isLazy(const rt::Dynamic& value) {
    const rt::Object* object = value.asObject();
    return object && typeid(*object) == typeid(rt::LazyRecord);
}

void pushRecord(lua_State* L, LuaVm& vm, const rt::Anon& record, int depth) {
    checkNesting(L, depth);
    // A record of lazy tables (Lib) finds their metatable and sources once, below the table.
    const auto fields = record.fields();
    int lazy = 0;
    for (const auto& field : fields) lazy += isLazy(field.second);
    int places = 0;
    if (lazy > 2) {
        pushLazyPlaces(L);
        places = lua_gettop(L) - 1;
    }
    lua_createtable(L, 0, int(record.size()));
    for (const auto& [name, value] : fields) {
        lua_pushlstring(L, name.data(), name.length());
        if (places && isLazy(value)) pushLazyTableBeside(L, vm, value.asObject(), places);
        else pushValue(L, vm, value, depth + 1);
        lua_rawset(L, -3);
    }
    if (isBinding(record)) {
        pushRegistryEntry(L, registry::bindingMeta);
        lua_setmetatable(L, -2);
    }
    if (places) {
        lua_replace(L, places);
        lua_settop(L, places);
    }
}

// An array with nulls, or an empty one, would not read back as the same array from its table
// alone: the table is marked with the array's length and the position of its last item.
void markArrayShape(lua_State* L, size_t length, size_t lastItem) {
    pushRegistryEntry(L, registry::arrayShapes);
    lua_pushvalue(L, -2);
    lua_createtable(L, 2, 0);
    lua_pushnumber(L, double(length));
    lua_rawseti(L, -2, 1);
    lua_pushnumber(L, double(lastItem));
    lua_rawseti(L, -2, 2);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void pushArray(lua_State* L, LuaVm& vm, const rt::Array& array, int depth) {
    checkNesting(L, depth);
    const auto& items = array.items();
    lua_createtable(L, int(items.size()), 0);
    size_t lastItem = 0, nulls = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].isNull()) {
            ++nulls;
            continue;
        }
        pushValue(L, vm, items[i], depth + 1);
        lua_rawseti(L, -2, int(i + 1));
        lastItem = i + 1;
    }
    if (items.empty() || nulls > 0) markArrayShape(L, items.size(), lastItem);
}

}  // namespace

// Bindings hold `_` first (api::binding): one name to compare, not a search of every record
// that reaches Lua, result rows among them.
bool isBinding(const rt::Anon& record) {
    if (record.size() == 0) return false;
    const rt::String& first = record.nameAt(0);
    return first.length() == 1 && first.data()[0] == '_' && record.valueAt(0).as<rt::Class>() != nullptr;
}

bool calledOnLibTable(lua_State* L) {
    if (lua_type(L, 1) != LUA_TTABLE || !lua_getmetatable(L, 1)) return false;
    pushRegistryEntry(L, registry::lazyMeta);
    pushRegistryEntry(L, registry::bindingMeta);
    const bool lib = lua_rawequal(L, -1, -3) || lua_rawequal(L, -2, -3);
    lua_pop(L, 3);
    if (!lib) return false;
    lua_Debug call{};
    return lua_getstack(L, 0, &call) && lua_getinfo(L, "n", &call) && call.namewhat &&
           std::string_view(call.namewhat) == "method";
}

rt::String keyText(lua_State* L, int index) {
    switch (lua_type(L, index)) {
        case LUA_TSTRING: {
            size_t length = 0;
            const char* text = lua_tolstring(L, index, &length);
            return rt::String(text, length);
        }
        case LUA_TNUMBER:
            return rt::numberToString(lua_tonumber(L, index));  // never lua_tostring: it would change the key
        case LUA_TBOOLEAN:
            return rt::String(lua_toboolean(L, index) ? "true" : "false");
        default:
            return rt::String();
    }
}

namespace {

// A Lua number as the host sees it: integral numbers within 32 bits are Ints.
rt::Dynamic numberToHost(double n) {
    if (n >= -2147483648.0 && n <= 2147483647.0) {
        const int i = int(n);
        if (double(i) == n) return rt::Dynamic(i);
    }
    return rt::Dynamic(n);  // fractions, NaN and the numbers beyond 32 bits
}

// toHost with numbers, the usual argument and written value, inline.
rt::Dynamic argumentToHost(lua_State* L, LuaVm& vm, int index) {
    if (lua_type(L, index) == LUA_TNUMBER) return numberToHost(lua_tonumber(L, index));
    return toHost(L, vm, index);
}

// Beyond this a key is no array index.
constexpr double kMaxIndex = 2147483647.0;

// The length of the array that the table at `index` stands for, or -1 when it is a record. Its
// keys must all be positive integers; a table made from a host array keeps that array's length
// (the Lua side cannot tell trailing nulls), unless the script changed where its last item is.
// Otherwise the table's greatest key is its length, when at most twice its number of keys.
long arrayLength(lua_State* L, int index) {
    size_t count = 0;
    double maxKey = 0;
    lua_pushnil(L);
    while (lua_next(L, index)) {
        lua_pop(L, 1);
        ++count;
        double key = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : 0;
        if (!(key >= 1 && key <= kMaxIndex && key == std::floor(key))) {
            lua_pop(L, 1);
            return -1;
        }
        maxKey = std::max(maxKey, key);
    }
    double length = maxKey, itsLength = -1, itsLastItem = -1;
    pushRegistryEntry(L, registry::arrayShapes);
    lua_pushvalue(L, index);
    lua_rawget(L, -2);
    if (lua_istable(L, -1)) {
        lua_rawgeti(L, -1, 1);
        lua_rawgeti(L, -2, 2);
        itsLength = lua_tonumber(L, -2);
        itsLastItem = lua_tonumber(L, -1);
        lua_pop(L, 2);
    }
    lua_pop(L, 2);
    if (itsLength >= 0) {
        if (maxKey == itsLastItem) length = itsLength;
    } else if (count == 0) {
        return -1;  // an empty table of Lua's own is an empty record
    }
    if (length > double(2 * count) && length > itsLength) return -1;
    return long(length);
}

rt::Dynamic tableToHost(lua_State* L, LuaVm& vm, int index, int depth) {
    checkNesting(L, depth);
    fillLazyTable(L, vm, index);  // the host sees every field
    if (long length = arrayLength(L, index); length >= 0) {
        auto array = rt::make<rt::Array>();
        array->items().reserve(size_t(length));
        for (long i = 1; i <= length; ++i) {
            lua_rawgeti(L, index, int(i));
            array->push(toHost(L, vm, -1, depth + 1));
            lua_pop(L, 1);
        }
        return rt::Dynamic(array);
    }
    auto record = rt::make<rt::Anon>();
    lua_pushnil(L);
    while (lua_next(L, index)) {
        rt::String name = keyText(L, -2);  // other keys are left out
        if (!name.isNull()) record->set(name, toHost(L, vm, -1, depth + 1));
        lua_pop(L, 1);
    }
    return rt::Dynamic(record);
}

}  // namespace

void pushHeldValue(lua_State* L, LuaVm& vm, const rt::Dynamic& value, int depth) {
    if (value.isString()) {
        const rt::String& text = value.rawString();
        lua_pushlstring(L, text.data(), text.length());
        return;
    }
    rt::Object* object = value.asObject();
    // Records and arrays (classes nothing derives from) cross by copy. Any other object that
    // was in this VM before is found by its address, before the costlier search of its kind.
    const std::type_info& type = typeid(*object);
    if (type == typeid(rt::Anon)) return pushRecord(L, vm, *static_cast<rt::Anon*>(object), depth);
    if (type == typeid(rt::Array)) return pushArray(L, vm, *static_cast<rt::Array*>(object), depth);
    if (type == typeid(rt::LazyRecord)) return pushLazyTable(L, vm, object);
    if (pushIdentity(L, object)) return;
    // Class objects (the bindings' `_`) are no functions: no search of their bases.
    if (type != typeid(rt::Class))
        if (auto* function = dynamic_cast<rt::Function*>(object)) return pushFunction(L, vm, function);
    pushNewHostObject(L, vm, object);
}

rt::Dynamic toHost(lua_State* L, LuaVm& vm, int index, int depth) {
    if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
    switch (lua_type(L, index)) {
        case LUA_TBOOLEAN:
            return rt::Dynamic(lua_toboolean(L, index) != 0);
        case LUA_TNUMBER:
            return numberToHost(lua_tonumber(L, index));
        case LUA_TSTRING: {
            size_t length = 0;
            const char* text = lua_tolstring(L, index, &length);
            return rt::Dynamic(rt::String(text, length));
        }
        case LUA_TTABLE:
            return tableToHost(L, vm, index, depth);
        case LUA_TFUNCTION:
            if (rt::Function* function = hostFunctionAt(L, index)) return rt::Dynamic(function);
            return luaFunctionToHost(L, vm, index);
        case LUA_TUSERDATA:
            return rt::Dynamic(hostObjectForUse(L, index));
        default:
            return rt::Dynamic();  // nil, light userdata, coroutines, cdata
    }
}

ArgList::ArgList(lua_State* L, LuaVm& vm, int first, int last) {
    const size_t count = last >= first ? size_t(last - first + 1) : 0;
    if (count > kInline) {
        heap_.reserve(count);
        for (size_t i = 0; i < count; ++i) heap_.push_back(toHost(L, vm, first + int(i)));
        data_ = heap_.data();
        size_ = count;
        return;
    }
    data_ = reinterpret_cast<rt::Dynamic*>(inline_);
    try {
        for (; size_ < count; ++size_) {
            new (&data_[size_]) rt::Dynamic(argumentToHost(L, vm, first + int(size_)));
        }
    } catch (...) {
        destroyInline();
        throw;
    }
}

ArgList::~ArgList() {
    if (heap_.empty()) destroyInline();
}

void ArgList::destroyInline() {
    for (size_t i = 0; i < size_; ++i) data_[i].~Dynamic();
    size_ = 0;
}

int openBridge(lua_State* L) {
    pushWeakTable(L, "k");
    setRegistryEntry(L, registry::arrayShapes);
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, bindingIndex);
    lua_setfield(L, -2, "__index");
    setRegistryEntry(L, registry::bindingMeta);
    openHostObjects(L);
    openLazyTables(L);
    openFunctions(L);
    openTracebackHandler(L);
    return 0;
}

}  // namespace luajit
