#pragma once
// Lib.Sys.VM.Thread.create: a further Lua session on a thread of its own, a child of the calling
// session.
#include "runtime/core/Containers.hpp"

namespace kestrin::lua {

class LuaSession;

class LuaScriptThreads {
public:
    // `source` is a project path (beginning with "/" or "\") or the script itself. Returns the new
    // thread once the child session is made and listed in the parent's `threads` and counted, so
    // a termination of the parent from then on reaches it.
    static rt::Dynamic create(LuaSession& parent, const rt::String& source);
};

}  // namespace kestrin::lua
