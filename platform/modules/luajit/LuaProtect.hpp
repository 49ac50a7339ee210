#pragma once
// The one way C++ is entered from Lua: a C++ exception never crosses a Lua frame. `guarded` runs
// the body; on a C++ exception it remembers the thrown value in the VM, leaves the message on the
// stack and returns -1, and the C function then raises it once every C++ object is gone:
//
//   int n = guarded(L, [&] { ...; return 1; });
//   return n < 0 ? lua_error(L) : n;
#include <lua.hpp>

#include <exception>

#include "runtime/core/String.hpp"

namespace luajit {

// Inside a catch: remembers the current host error in L's VM and returns its text.
rt::String rememberCurrentHostError(lua_State* L);

template <class F>
int guarded(lua_State* L, F&& body) {
    rt::String message;
    try {
        return body();
    } catch (...) {
        // A Lua error unwinding through C++ frames is no C++ exception: let it go on.
        if (!std::current_exception()) throw;
        message = rememberCurrentHostError(L);
    }
    lua_pushlstring(L, message.data(), message.length());
    return -1;
}

}  // namespace luajit
