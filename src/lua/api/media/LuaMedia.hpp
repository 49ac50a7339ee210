#pragma once
// The declaration class of `Lib.Media`.
#include "runtime/core/Containers.hpp"

namespace kestrin::lua {

class LuaMedia : public rt::Object {
    RT_CLASS(LuaMedia)
public:
    // A new `Media` table for the session. Of its arguments only the session's `supportStage`
    // and the manager's `currentStage` are read here; the functions read the rest at each call.
    static rt::Ref<rt::Anon> getDeclaration(const rt::Dynamic& manager, const rt::Dynamic& session);
};

}  // namespace kestrin::lua
