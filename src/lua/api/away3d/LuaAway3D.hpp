#pragma once
// The declaration class of `Lib.Away3D`: the 3D kit's constructors, a few of its class objects
// and constants, and the two texture casts that read the session's packaged images.
#include "runtime/core/Containers.hpp"

namespace kestrin::lua {

class LuaAway3D : public rt::Object {
    RT_CLASS(LuaAway3D)
public:
    // A new table; its casts read files through `luaProject`'s getBytes.
    static rt::Ref<rt::Anon> getDeclaration(const rt::Dynamic& luaProject);
};

}  // namespace kestrin::lua
