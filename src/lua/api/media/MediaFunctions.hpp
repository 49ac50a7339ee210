#pragma once
// The functions of `Lib.Media`: the `new` of each binding, and the functions that act on the
// session or the manager (exit, restart, fonts). Those that keep no owner serve every session.
#include "lua/LuaManager.hpp"
#include "runtime/core/Class.hpp"

namespace kestrin::lua::media {

struct ConstructorRow;

// Whom a session's functions act on. The session is held weakly: its VM holds the functions.
struct MediaOwner {
    rt::Ref<LuaManager> manager;
    rt::WeakRef<LuaSession> session;
};

// `cls` null: the kit does not have the class yet, and the function says so when called.
rt::Ref<rt::Function> makeConstructor(const ConstructorRow& row, const rt::Class* cls, const char* kitClass,
                                      const MediaOwner& owner);

rt::Ref<rt::Function> makeSystemExit(const MediaOwner& owner);
rt::Ref<rt::Function> makeSystemRestart(const MediaOwner& owner);
rt::Ref<rt::Function> makeSystemGc();
rt::Ref<rt::Function> makeSystemGetURL();
rt::Ref<rt::Function> makeRegisterFontData(const MediaOwner& owner);
rt::Ref<rt::Function> makeUnregisterFontData(const MediaOwner& owner);

}  // namespace kestrin::lua::media
