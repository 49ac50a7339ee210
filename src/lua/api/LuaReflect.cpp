#include "lua/api/LuaReflect.hpp"

#include "lua/api/ApiRegistration.hpp"
#include "lua/api/Declaration.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/core/Error.hpp"

namespace kestrin::lua {

namespace {

rt::Dynamic callByName(const api::Params& p) {
    rt::Ref<rt::Array> args = p.array(2);
    const rt::Dynamic* first = args ? args->items().data() : nullptr;
    return rt::callMethod(p.value(0), p.text(1), rt::Args(first, args ? args->length() : 0));
}

}  // namespace

rt::Ref<rt::Anon> LuaReflect::getDeclaration() {
    auto table = api::record();
    table->set("_", api::classObject("Reflect"));
    table->set("callMethod", api::function(3, callByName));
    table->set("callMethodSafe", api::function(4, [](const api::Params& p) {
        rt::Dynamic onError = p.value(3);
        rt::String message;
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
