#pragma once
// The declaration class of `Lib.Media`.
#include "lua/LuaManager.hpp"
#include "runtime/core/Containers.hpp"

namespace kestrin::lua {

class LuaMedia : public rt::Object {
    RT_CLASS(LuaMedia)
public:
    // A new `Media` table for the session. Of its arguments only the session's `supportStage`
    // and the manager's `currentStage` are read here; the functions read the rest at each call.
    // Either may be null (a table whose functions act on no session).
    static rt::Ref<rt::Anon> getDeclaration(const rt::Ref<LuaManager>& manager, const rt::Ref<LuaSession>& session);
};

}  // namespace kestrin::lua
