/*
 * Turns the exception being handled into the message Lua raises, noting value, text and message in
 * the state's VM.
 */
#include "LuaProtect.hpp"

#include "LuaErrorPosition.hpp"
#include "LuaVm.hpp"
#include "runtime/core/Error.hpp"

namespace luajit {

rt::String rememberCurrentHostError(lua_State* L) {
    rt::Dynamic value = rt::currentExceptionValue();
    rt::String text;
    try {
        text = rt::toString(value);
    } catch (...) {
        text = rt::String("unknown error");
    }
    const rt::String message = positionedHostError(L, value, text);
    LuaVm::of(L).rememberHostError(value, text, message);
    return message;
}

}  // namespace luajit
