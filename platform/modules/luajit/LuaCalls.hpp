#pragma once
// The calls from the host into a VM. Each is one entry (see LuaVm::Entry) and one protected call;
// failures follow LuaVm::protectedRun.
#include <vector>

#include "runtime/core/Function.hpp"

namespace luajit {

class LuaVm;
class LuaFunctionRef;

// Opens the named standard libraries in order; an unknown name fails before any is opened.
void loadLibs(LuaVm& vm, const std::vector<rt::String>& names);
// Makes every field of `vars` a global of the same name.
void loadContext(LuaVm& vm, const rt::Dynamic& vars);
// Runs `script` as one chunk named `chunkName` (null: named after its text); the first result.
rt::Dynamic execute(LuaVm& vm, const rt::String& script, const rt::String& chunkName);
// Calls the global function `name`; the first result.
rt::Dynamic callGlobal(LuaVm& vm, const rt::String& name, rt::Args args);
// Calls the referenced function; the first result.
rt::Dynamic callReference(LuaVm& vm, const LuaFunctionRef& function, rt::Args args);

}  // namespace luajit
