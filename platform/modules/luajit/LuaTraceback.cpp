#include "LuaTraceback.hpp"

#include <cstdio>
#include <string>

#include "LuaErrorObject.hpp"
#include "LuaRegistry.hpp"
#include "LuaVm.hpp"

namespace luajit {

namespace {

constexpr int kMostFrames = 6;

const char tracebackHandlerKey = 0;

std::string describeFrame(const lua_Debug& ar) {
    std::string line = "\t";
    line += ar.short_src;
    if (ar.currentline > 0) line += ":" + std::to_string(ar.currentline);
    line += ": in ";
    if (*ar.what == 'm') line += "main chunk";
    else if (ar.name && *ar.name) line += std::string("function '") + ar.name + "'";
    else line += std::string("function <") + ar.short_src + ":" + std::to_string(ar.linedefined) + ">";
    return line;
}

int noteTraceback(lua_State* L) {
    lua_settop(L, 1);
    // Level 1 is the function that raised: a C entry for host errors, skipped as C frames are.
    rt::String traceback = luaTraceback(L, 1);
    if (!traceback.isNull()) LuaVm::of(L).noteTraceback(errorMessage(L, 1), traceback, describeErrorObject(L, 1));
    return 1;
}

}  // namespace

rt::String luaTraceback(lua_State* L, int level) {
    std::string text;
    int frames = 0;
    lua_Debug ar;
    for (int at = level; frames < kMostFrames && lua_getstack(L, at, &ar); ++at) {
        // C functions, and chunks named with "=" (the host's own, not a script file), are left out.
        if (!lua_getinfo(L, "Sln", &ar) || *ar.what == 'C' || (ar.source && *ar.source == '=')) continue;
        text += frames++ == 0 ? "stack traceback:\n" : "\n";
        text += describeFrame(ar);
    }
    return frames ? rt::String(text) : rt::String();
}

void pushTracebackHandler(lua_State* L) { pushRegistryEntry(L, tracebackHandlerKey); }

void openTracebackHandler(lua_State* L) {
    lua_pushcfunction(L, noteTraceback);
    setRegistryEntry(L, tracebackHandlerKey);
}

}  // namespace luajit
