#pragma once
// The functions of `Lib.Media`, made anew for every session: the `new` of each binding, and the
// functions that act on the session or the manager (exit, restart, fonts).
#include "runtime/core/Class.hpp"

namespace kestrin::lua::media {

struct ConstructorRow;

// Whom a session's functions act on.
struct MediaOwner {
    rt::Dynamic manager;  // the session's LuaManager
    rt::Dynamic session;  // the LuaSession record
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
