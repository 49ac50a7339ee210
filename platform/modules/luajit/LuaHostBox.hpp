#pragma once
// The userdata of a host object, shared by the entries that reach it (LuaHostObjects, and the
// leaf members' entries in LuaLeafMembers).
#include <lua.hpp>

#include <cstdint>

#include "runtime/core/Class.hpp"
#include "runtime/core/ThreadUse.hpp"

namespace luajit {

class LuaVm;

// One retained pointer (a class object's takes no reference), released by __gc. The cookie tells
// our boxes from any other userdata without a metatable lookup (a script with the debug library
// can hand our metamethods anything).
struct HostBox {
    static constexpr uint64_t kCookie = 0x6b657374726e4f62;  // "kestrnOb"
    uint64_t cookie;
    rt::Object* object;
    LuaVm* vm;  // spares member reads and calls the look-up of the state's VM
    const rt::Class* cls;  // the class whose metatable the box has
    bool boundMethods;  // the object has an environment of its own (see LuaHostObjects)
    rt::ThreadUse threadUse;  // its class's, read once: every entry asks it
    uint32_t usedBy;  // the thread that this box found may use its object (a claim is for good)
};

inline HostBox* boxAt(lua_State* L, int index) {
    // Light userdata have no length; full userdata of another size or cookie are not ours.
    auto* box = static_cast<HostBox*>(lua_touserdata(L, index));
    if (!box || lua_objlen(L, index) != sizeof(HostBox) || box->cookie != HostBox::kCookie) return nullptr;
    return box;
}

// The first use of the box's object on a thread: the rule is asked, and a yes remembered.
[[gnu::noinline]] inline bool claimedHere(HostBox* box, uint32_t tag) {
    if (!rt::usableHere(*box->object, box->threadUse)) return false;
    box->usedBy = tag;
    return true;
}

// Whether this thread may use the box's object (runtime/core/ThreadUse): objects of most classes,
// and those the thread used before, answer at once.
inline bool usableHere(HostBox* box) {
    if (box->threadUse == rt::ThreadUse::AnyThread) return true;
    const uint32_t tag = rt::currentThreadTag();
    if (box->usedBy == tag) [[likely]]
        return true;
    return claimedHere(box, tag);
}

}  // namespace luajit
