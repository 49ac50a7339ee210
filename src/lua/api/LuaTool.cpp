/*
 * Builds the shared Tool table, whose luac function takes one array of strings and always raises
 * an error because the JIT virtual machine offers no compiler.
 */
#include "lua/api/LuaTool.hpp"

#include "lua/api/ApiRegistration.hpp"
#include "lua/api/Declaration.hpp"

namespace kestrin::lua {

rt::Ref<rt::Anon> LuaTool::getDeclaration() {
    auto table = api::record();
    table->set("luac", api::function(1, "(args: Array<String>)", [](const api::Params& p) -> rt::Dynamic {
                   (void)p.texts(0);
                   api::fail("Lua JIT doesn't support LUAC");
               }));
    return table;
}

KESTRIN_SHARED_API_TABLE("Tool", [] { return rt::Dynamic(LuaTool::getDeclaration()); });

}  // namespace kestrin::lua
