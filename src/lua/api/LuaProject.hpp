#pragma once
// The project table of a session: the packaged project's files by project path.
#include "runtime/core/Containers.hpp"

namespace kestrin::lua {

class LuaProject {
public:
    // {isExported, getBytes(path), getText(path)} over the files under "assets/project".
    static rt::Ref<rt::Anon> getDeclaration();
    // The file at `path` itself: its text (null when unreadable) with `asString`, else its bytes
    // as a byte array (null when unreadable).
    static rt::Dynamic getResource(const rt::String& path, bool asString);
};

}  // namespace kestrin::lua
