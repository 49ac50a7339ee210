#include "LuaLeafMembers.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "LuaHostBox.hpp"
#include "LuaRegistry.hpp"
#include "LuaVm.hpp"
#include "runtime/core/MemberMarks.hpp"

extern "C" {
#include "lj_obj.h"
}

namespace luajit {

namespace {

// Registry keys: the function that makes a class's Lua entries (false when this state has none),
// the weak-keyed set of the bridge's Lua functions, `type` as the base library made it.
const char entryMaker = 0;
const char bridgeFunctions = 0;
const char libraryType = 0;

// Addresses cross into Lua as numbers: exact, as they are below 2^53.
double addressNumber(const void* address) { return double(reinterpret_cast<uintptr_t>(address)); }
template <class T>
const T* fromAddressNumber(double number) {
    return reinterpret_cast<const T*>(uintptr_t(number));
}

// The box whose payload the FFI passed for a userdata. The Lua entries take any argument a script
// gives them should it reach one: a userdata of any other kind or size is refused by its header.
HostBox* boxOfPayload(void* payload) {
    if (!payload) return nullptr;
    const GCudata* header = static_cast<const GCudata*>(payload) - 1;
    if (header->gct != uint8_t(~LJ_TUDATA) || header->udtype != UDTYPE_USERDATA || header->len != sizeof(HostBox))
        return nullptr;
    auto* box = static_cast<HostBox*>(payload);
    return box->cookie == HostBox::kCookie ? box : nullptr;
}

// What the fast way may use: a live object of the entries' own class, on a thread that may
// use it, in a VM still running. Anything else goes to the C entry, which says why.
HostBox* usableBox(void* payload, double cls) {
    HostBox* box = boxOfPayload(payload);
    if (!box || !box->object || box->cls != fromAddressNumber<rt::Class>(cls) || !usableHere(box) || box->vm->stopped())
        return nullptr;
    return box;
}

// Called through the FFI, maybe from compiled code: they touch no Lua state, and a leaf member's
// accessor throws only before it changes anything, so a refusal can be done again the guarded way.
int setLeaf(void* payload, double cls, double member, double value) {
    HostBox* box = usableBox(payload, cls);
    if (!box) return 0;
    const auto* m = fromAddressNumber<rt::Member>(member);
    try {
        m->setNumber(*m, box->object, value);
        return 1;
    } catch (...) {
        return 0;
    }
}

// NaN asks the C entry, which reads a NaN again (or a value of another type, or why it cannot).
double getLeaf(void* payload, double cls, double member) {
    constexpr double kAskAgain = std::numeric_limits<double>::quiet_NaN();
    HostBox* box = usableBox(payload, cls);
    if (!box) return kAskAgain;
    const auto* m = fromAddressNumber<rt::Member>(member);
    try {
        const rt::Dynamic value = m->get(*m, box->object);
        return value.isNumber() ? value.asFloat() : kAskAgain;
    } catch (...) {
        return kAskAgain;
    }
}

// Its functions' frames are the host's ("=" chunk): error positions and tracebacks pass them by.
// Every way out but the fast one is a tail call, which leaves no frame of its own. A call through
// the FFI that the interpreter runs leaves the function it called in the slot after its result:
// a second name takes that slot at once, so that no stack slot a script can read holds it.
constexpr char kEntries[] = R"lua(
local ffi, setAddress, getAddress, type = ...
local setLeaf = ffi.cast("int (*)(void *, double, double, double)", setAddress)
local getLeaf = ffi.cast("double (*)(void *, double, double)", getAddress)
return function(class, getters, setters, index, newindex)
    return function(object, key)
        local member = getters[key]
        if member and type(object) == "userdata" then
            local value, _ = getLeaf(object, class, member), nil
            if value == value then return value end
        end
        return index(object, key)
    end, function(object, key, value)
        local member = setters[key]
        if member and type(value) == "number" and type(object) == "userdata" then
            local done, _ = setLeaf(object, class, member, value), nil
            if done ~= 0 then return end
        end
        return newindex(object, key, value)
    end
end
)lua";

void noteBridgeFunction(lua_State* L, int index) {
    if (index < 0) index = lua_gettop(L) + index + 1;
    pushRegistryEntry(L, bridgeFunctions);
    lua_pushvalue(L, index);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// The FFI library keeps itself in the registry under this name, where no script reaches; it is
// opened on first need, unless the parser opened it already for a 64-bit literal. Its tables
// are the FFI's own state, which outlives any cast made from it.
constexpr const char* kFfiField = "_HOSTFFI";

void pushFfiLibrary(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, kFfiField);
    if (!lua_isnil(L, -1)) return;
    lua_pop(L, 1);
    lua_pushcfunction(L, luaopen_ffi);
    lua_call(L, 0, 1);
}

// Under lua_cpcall: leaves the maker in the registry, unless the state has no base library.
int openEntryMakerBody(lua_State* L) {
    if (luaL_loadbuffer(L, kEntries, sizeof(kEntries) - 1, "=host") != 0) return 0;
    noteBridgeFunction(L, -1);
    pushFfiLibrary(L);
    lua_pushnumber(L, double(reinterpret_cast<uintptr_t>(&setLeaf)));
    lua_pushnumber(L, double(reinterpret_cast<uintptr_t>(&getLeaf)));
    pushRegistryEntry(L, libraryType);
    if (!lua_isfunction(L, -1)) return 0;
    lua_call(L, 4, 1);
    noteBridgeFunction(L, -1);
    setRegistryEntry(L, entryMaker);
    return 0;
}

// Pushes the maker of this state's entries, made on first use; nil when there is none.
void pushEntryMaker(lua_State* L) {
    pushRegistryEntry(L, entryMaker);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        if (lua_cpcall(L, openEntryMakerBody, nullptr) != 0) lua_pop(L, 1);
        pushRegistryEntry(L, entryMaker);
        if (lua_isnil(L, -1)) {
            lua_pushboolean(L, 0);
            setRegistryEntry(L, entryMaker);
        }
    }
    if (lua_isfunction(L, -1)) return;
    lua_pop(L, 1);
    lua_pushnil(L);
}

}  // namespace

void useLeafEntries(lua_State* L, const rt::Class* cls) {
    std::vector<const rt::Member*> leaves;
    for (const rt::Member* m : cls->members())
        if (rt::isLeaf(*m)) leaves.push_back(m);
    if (leaves.empty()) return;
    luaL_checkstack(L, 8, "host object");
    pushEntryMaker(L);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushnumber(L, addressNumber(cls));
    // The getters' names, then the setters': the same, as a leaf member has both.
    for (int table = 0; table < 2; ++table) {
        lua_createtable(L, 0, int(leaves.size()));
        for (const rt::Member* m : leaves) {
            lua_pushlstring(L, m->name.data(), m->name.length());
            lua_pushnumber(L, addressNumber(m));
            lua_rawset(L, -3);
        }
    }
    lua_pushvalue(L, -6);
    lua_pushvalue(L, -6);
    lua_call(L, 5, 2);
    noteBridgeFunction(L, -1);
    noteBridgeFunction(L, -2);
    lua_replace(L, -3);
    lua_replace(L, -3);
}

void openLeafMembers(lua_State* L) {
    pushWeakTable(L, "k");
    setRegistryEntry(L, bridgeFunctions);
}

void noteLibraryType(lua_State* L, int baseTable) {
    lua_getfield(L, baseTable, "type");
    if (lua_iscfunction(L, -1)) setRegistryEntry(L, libraryType);
    else lua_pop(L, 1);
}

bool isBridgeFunction(lua_State* L, int index) {
    if (!lua_isfunction(L, index) || lua_iscfunction(L, index)) return false;
    if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
    pushRegistryEntry(L, bridgeFunctions);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushvalue(L, index);
    lua_rawget(L, -2);
    const bool found = lua_toboolean(L, -1);
    lua_pop(L, 2);
    return found;
}

}  // namespace luajit
