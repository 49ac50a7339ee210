#include "LuaLazyTables.hpp"

#include <cstdint>
#include <string_view>
#include <typeinfo>
#include <utility>

#include "LuaProtect.hpp"
#include "LuaRegistry.hpp"
#include "LuaValues.hpp"
#include "LuaVm.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/core/LazyRecord.hpp"

namespace luajit {

namespace {

// What a lazy table reads its fields from: its record, or the names of a LazyRecord that makes
// its fields one at a time (so a walk's first step makes one field of a session's table). The
// VM keeps the sources of its lazy tables until it closes, and a LazyRecord its record once made.
class Fields {
public:
    Fields() = default;
    explicit Fields(const rt::Anon* record) : record_(record) {}
    Fields(const rt::LazyRecord* lazy, rt::Ref<rt::AnonShape> shape) : lazy_(lazy), shape_(std::move(shape)) {}

    explicit operator bool() const { return record_ || shape_; }
    size_t size() const { return record_ ? record_->size() : shape_->size(); }
    const rt::String& nameAt(size_t i) const { return record_ ? record_->nameAt(i) : shape_->name(i); }
    rt::Dynamic valueAt(size_t i) const { return record_ ? record_->valueAt(i) : lazy_->fieldAt(i); }
    bool has(std::string_view name) const {
        return record_ ? record_->find(name) != nullptr : shape_->indexOf(name) >= 0;
    }
    // The field `name`, made now; false when there is none.
    bool get(std::string_view name, rt::Dynamic& value) const {
        if (record_) {
            const rt::Dynamic* found = record_->find(name);
            if (found) value = *found;
            return found != nullptr;
        }
        const long at = shape_->indexOf(name);
        if (at >= 0) value = lazy_->fieldAt(size_t(at));
        return at >= 0;
    }
    // A class binding (isBinding): `_` first, a class object.
    bool binding() const {
        if (size() == 0) return false;
        const rt::String& first = nameAt(0);
        return first.length() == 1 && first.data()[0] == '_' && valueAt(0).as<rt::Class>() != nullptr;
    }

private:
    const rt::Anon* record_ = nullptr;
    const rt::LazyRecord* lazy_ = nullptr;
    rt::Ref<rt::AnonShape> shape_;
};

// Where the metatable of lazy tables and the table of their sources (registry::lazyMeta,
// registry::lazySources) are, 0 for the registry: the metamethods hold them as upvalues, so that
// a read finds its source and makes the lazy tables below it without going through the registry.
struct Places {
    int meta;
    int sources;
};
constexpr Places kUpvalues{lua_upvalueindex(2), lua_upvalueindex(1)}, kRegistry{0, 0};

// The fields behind the table at `index` while it is not filled, else none, looked up in the
// table of sources at `sources`; makes a LazyRecord's record on the first call unless it is
// made field by field (which may throw).
Fields sourceOf(lua_State* L, int index, int sources) {
    lua_pushvalue(L, index);
    lua_rawget(L, sources);
    // The address as a number (see pushLazyTable); nil, 0, once the table is filled.
    auto* source = reinterpret_cast<rt::Object*>(uintptr_t(lua_tonumber(L, -1)));
    lua_pop(L, 1);
    if (!source) return Fields();
    // Only the two kinds pushLazyTable takes are kept.
    if (typeid(*source) == typeid(rt::LazyRecord)) {
        auto* lazy = static_cast<rt::LazyRecord*>(source);
        if (rt::Ref<rt::AnonShape> shape = lazy->pendingShape()) return Fields(lazy, std::move(shape));
        return Fields(lazy->record().get());
    }
    return Fields(static_cast<rt::Anon*>(source));
}

// The lazy table of `source`; `places` are absolute indices, upvalues or 0.
void pushNewLazyTable(lua_State* L, LuaVm& vm, rt::Object* source, Places places) {
    luaL_checkstack(L, 4, "lazy table");
    vm.keepUntilClose(source);
    lua_newtable(L);
    if (places.meta) lua_pushvalue(L, places.meta);
    else pushRegistryEntry(L, registry::lazyMeta);
    lua_setmetatable(L, -2);
    if (places.sources) lua_pushvalue(L, places.sources);
    else pushRegistryEntry(L, registry::lazySources);
    lua_pushvalue(L, -2);
    pushAddressKey(L, source);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// A record inside a lazy record (a namespace, a class binding) is read lazily too, so a binding
// costs its class object and constructor only once a script reads them; everything else is
// pushed whole.
void pushField(lua_State* L, LuaVm& vm, const rt::Dynamic& value, Places places) {
    if (rt::Object* object = value.asObject(); object && typeid(*object) == typeid(rt::Anon))
        return pushNewLazyTable(L, vm, object, places);
    pushValue(L, vm, value);
}

// __index(table, key): the field, kept in the table; a binding's class object answers the
// names its record lacks.
int lazyIndexEntry(lua_State* L) {
    int n = guarded(L, [&](LuaVm& vm) {
        const Fields record = lua_istable(L, 1) ? sourceOf(L, 1, kUpvalues.sources) : Fields();
        if (!record || lua_type(L, 2) != LUA_TSTRING) {
            lua_pushnil(L);
            return 1;
        }
        size_t length = 0;
        const char* key = lua_tolstring(L, 2, &length);
        rt::Dynamic value;
        if (!record.get(std::string_view(key, length), value)) {
            if (!record.binding()) {
                lua_pushnil(L);
                return 1;
            }
            pushValue(L, vm, record.valueAt(0));
            lua_pushvalue(L, 2);
            lua_gettable(L, -2);
            return 1;
        }
        pushField(L, vm, value, kUpvalues);
        lua_pushvalue(L, 2);
        lua_pushvalue(L, -2);
        lua_rawset(L, 1);
        return 1;
    });
    return n < 0 ? lua_error(L) : n;
}

// The table's own next key after the one on top of the stack that is no field of `record`
// (what the script set itself), with its value; nothing pushed (and false) past the last.
bool nextOwnKey(lua_State* L, const Fields& record) {
    while (lua_next(L, 1)) {
        size_t length = 0;
        const char* key = lua_type(L, -2) == LUA_TSTRING ? lua_tolstring(L, -2, &length) : nullptr;
        if (!key || !record.has(std::string_view(key, length))) return true;
        lua_pop(L, 1);
    }
    return false;
}

// The place after field `name`, 0 when the record has none of that name. Lib's records are
// small: a walk looks their names over.
size_t fieldAfter(const Fields& record, std::string_view name) {
    for (size_t i = 0; i < record.size(); ++i)
        if (record.nameAt(i).view() == name) return i + 1;
    return 0;
}

// __next(table, key): the fields in the record's order, each made when reached, then the keys
// the script set itself; a table already filled is walked as it is.
int lazyNextEntry(lua_State* L) {
    int n = guarded(L, [&](LuaVm& vm) {
        luaL_checktype(L, 1, LUA_TTABLE);
        lua_settop(L, 2);
        const Fields record = sourceOf(L, 1, kUpvalues.sources);
        if (!record) return lua_next(L, 1) ? 2 : (lua_pushnil(L), 1);
        size_t from = 0;
        if (!lua_isnil(L, 2)) {
            size_t length = 0;
            const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tolstring(L, 2, &length) : nullptr;
            from = key ? fieldAfter(record, std::string_view(key, length)) : 0;
            if (from == 0) return nextOwnKey(L, record) ? 2 : (lua_pushnil(L), 1);
        }
        luaL_checkstack(L, 6, "lazy table");
        for (size_t i = from; i < record.size(); ++i) {
            const rt::String& name = record.nameAt(i);
            lua_pushlstring(L, name.data(), name.length());
            lua_pushvalue(L, -1);
            lua_rawget(L, 1);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                pushField(L, vm, record.valueAt(i), kUpvalues);
                const int type = lua_type(L, -1);
                if (type == LUA_TNIL) {  // a null field is no field
                    lua_pop(L, 2);
                    continue;
                }
                // Only a table must be kept to stay the field's one table; any other value comes
                // back the same when made again (host objects and functions are found by their
                // address), so a walk leaves the table as small as it was.
                if (type == LUA_TTABLE) {
                    lua_pushvalue(L, -2);
                    lua_pushvalue(L, -2);
                    lua_rawset(L, 1);
                }
            }
            return 2;
        }
        lua_pushnil(L);
        return nextOwnKey(L, record) ? 2 : (lua_pushnil(L), 1);
    });
    return n < 0 ? lua_error(L) : n;
}

// Makes every field of the lazy table at `index`.
void fillFrom(lua_State* L, LuaVm& vm, int index, Places places) {
    const Fields record = sourceOf(L, index, places.sources);
    if (!record) return;
    luaL_checkstack(L, 6, "lazy table");
    // Fields the script set itself stay as they are.
    for (size_t i = 0; i < record.size(); ++i) {
        const rt::String& name = record.nameAt(i);
        lua_pushlstring(L, name.data(), name.length());
        lua_rawget(L, index);
        const bool present = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (present) continue;
        lua_pushlstring(L, name.data(), name.length());
        pushField(L, vm, record.valueAt(i), places);
        lua_rawset(L, index);
    }
    lua_pushvalue(L, index);
    lua_pushnil(L);
    lua_rawset(L, places.sources);
    if (record.binding()) pushRegistryEntry(L, registry::bindingMeta);
    else lua_pushnil(L);
    lua_setmetatable(L, index);
}

int fillEntry(lua_State* L) {
    int n = guarded(L, [&](LuaVm& vm) {
        if (lua_istable(L, 1)) fillFrom(L, vm, 1, kUpvalues);
        return 0;
    });
    return n < 0 ? lua_error(L) : n;
}

}  // namespace

void pushLazyTable(lua_State* L, LuaVm& vm, rt::Object* source) { pushNewLazyTable(L, vm, source, kRegistry); }

void pushLazyPlaces(lua_State* L) {
    luaL_checkstack(L, 2, "lazy tables");
    pushRegistryEntry(L, registry::lazyMeta);
    pushRegistryEntry(L, registry::lazySources);
}

void pushLazyTableBeside(lua_State* L, LuaVm& vm, rt::Object* source, int places) {
    pushNewLazyTable(L, vm, source, {places, places + 1});
}

void fillLazyTable(lua_State* L, LuaVm& vm, int index) {
    if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
    if (!lua_getmetatable(L, index)) return;
    pushRegistryEntry(L, registry::lazyMeta);
    const bool lazy = lua_rawequal(L, -1, -2);
    lua_remove(L, -2);
    if (lazy) {
        pushRegistryEntry(L, registry::lazySources);
        const int top = lua_gettop(L);
        fillFrom(L, vm, index, {top - 1, top});
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

void openLazyTables(lua_State* L) {
    // -> the light userdata of its source, which the VM keeps. Sized for Lib's tables and a few
    // namespaces, so that it is not made anew as they come.
    lua_createtable(L, 0, 32);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    const int sources = lua_gettop(L);

    lua_createtable(L, 0, 3);
    const int meta = lua_gettop(L);
    const std::pair<const char*, lua_CFunction> entries[] = {
        {"__index", lazyIndexEntry}, {"__next", lazyNextEntry}, {"__fill", fillEntry}};
    for (const auto& [name, entry] : entries) {
        lua_pushvalue(L, sources);
        lua_pushvalue(L, meta);
        lua_pushcclosure(L, entry, 2);
        lua_setfield(L, meta, name);
    }
    setRegistryEntry(L, registry::lazyMeta);
    setRegistryEntry(L, registry::lazySources);
}

}  // namespace luajit
