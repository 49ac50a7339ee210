#pragma once
// The one way C++ is entered from Lua: a C++ exception never crosses a Lua frame, and a stopped
// VM gets no further. `guarded` runs the body with the state's VM; on a C++ exception it
// remembers the thrown value in the VM, leaves the message on the stack and returns -1, and the
// C function then raises it once every C++ object is gone:
//
//   int n = guarded(L, [&](LuaVm& vm) { ...; return 1; });
//   return n < 0 ? lua_error(L) : n;
#include <lua.hpp>

#include <exception>
#include <utility>

#include "LuaVm.hpp"
#include "runtime/core/String.hpp"

namespace luajit {

// Inside a catch: remembers the current host error in L's VM and returns its text, with the
// position of the script line that made the host call (see LuaErrorPosition).
rt::String rememberCurrentHostError(lua_State* L);

// The same inside a call from the host, whose entry checked the stop already.
template <class F>
int guardedIn(lua_State* L, LuaVm& vm, F&& body) {
    rt::String message;
    try {
        return body(vm);
    } catch (...) {
        // A Lua error unwinding through C++ frames is no C++ exception: let it go on.
        if (!std::current_exception()) throw;
        message = rememberCurrentHostError(L);
    }
    lua_pushlstring(L, message.data(), message.length());
    return -1;
}

// With the state's VM known already (a bound method keeps it).
template <class F>
int guarded(lua_State* L, LuaVm& vm, F&& body) {
    // Also when a script took the stop hook away.
    if (vm.stopped()) {
        lua_pushstring(L, kStoppedMessage);
        return -1;
    }
    return guardedIn(L, vm, std::forward<F>(body));
}

template <class F>
int guarded(lua_State* L, F&& body) {
    return guarded(L, LuaVm::of(L), std::forward<F>(body));
}

}  // namespace luajit
