/*
 * Builds the script-facing Reflect table: the runtime's reflection class under "_", plus functions
 * that call a member by name, read a function's recorded signature and list a class's members
 * through describeMembers. callMethod and callMethodSafe share callByName, which turns a script
 * array into the runtime's argument list. The safe form turns any thrown error into a nil result
 * and passes the error text to an optional callback. The table reads no session, so it is
 * registered as a shared table.
 */
#include "lua/api/LuaReflect.hpp"

#include "lua/api/ApiRegistration.hpp"
#include "lua/api/Declaration.hpp"
#include "lua/api/LuaSignatures.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/core/Error.hpp"

namespace kestrin::lua {

namespace {

rt::Dynamic callByName(const api::Params& p) {
    rt::Ref<rt::Array> args = p.array(2);
    // A nil or non-array third argument gives a call with zero arguments.
    const rt::Dynamic* first = args ? args->items().data() : nullptr;
    return rt::callMethod(p.value(0), p.text(1), rt::Args(first, args ? args->length() : 0));
}

}  // namespace

rt::Ref<rt::Anon> LuaReflect::getDeclaration() {
    auto table = api::record();
    table->set("_", api::classObject("Reflect"));
    table->set("callMethod", api::function(3, "(target: Dynamic, name: String, args: Array): Dynamic", callByName));
    table->set("signature", api::function(1, "(fn: Function): String", [](const api::Params& p) -> rt::Dynamic {
                   const rt::Function* fn = p.value(0).as<rt::Function>();
                   return fn && fn->signature() ? rt::Dynamic(rt::String(fn->signature())) : rt::Dynamic();
               }));
    table->set("members", api::function(1, "(classOrName: Dynamic): Array", [](const api::Params& p) -> rt::Dynamic {
                   // A class object, or a class name as signatures give them.
                   const rt::Class* cls =
                       p.value(0).isString()
                           ? rt::Class::resolve(std::string_view(p.text(0).data(), p.text(0).length()))
                           : p.value(0).as<rt::Class>();
                   // A name that resolves to no class, or a value that is neither a string nor a
                   // class, yields nil rather than an empty list.
                   if (!cls) return rt::Dynamic();
                   return rt::Dynamic(describeMembers(*cls));
               }));
    table->set("callMethodSafe",
               api::function(4, "(target: Dynamic, name: String, args: Array, onError: Function = nil): Dynamic",
                             [](const api::Params& p) {
                                 rt::Dynamic onError = p.value(3);
                                 rt::String message;
                                 // Any exception from the lookup or from the call itself is caught
                                 // here; an error thrown inside onError below is not caught and
                                 // reaches the script.
                                 try {
                                     return callByName(p);
                                 } catch (...) {
                                     message = rt::describeCurrentException();
                                 }
                                 if (!onError.isNull()) {
                                     const rt::Dynamic text(message);
                                     rt::callFunction(onError, rt::Args(&text, 1));
                                 }
                                 return rt::Dynamic();
                             }));
    return table;
}

KESTRIN_SHARED_API_TABLE("Reflect", [] { return rt::Dynamic(LuaReflect::getDeclaration()); });

}  // namespace kestrin::lua
