#pragma once
// A bare Lua VM for tests whose globals are registered classes (by the last part of their
// names), plus `new(className, ...)` since class objects are not callable from Lua. run()
// gives the chunk's result as text, or "error: " and the first reported error.
#include <initializer_list>
#include <string>

#include "lua/LuaJIT.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/core/Error.hpp"

struct ClassVm {
    ClassVm(std::initializer_list<const char*> classes, std::initializer_list<const char*> libs) {
        using namespace rt;
        auto libList = makeArray();
        for (const char* lib : libs) libList->push(Dynamic(lib));
        vm->loadLibs(libList);
        auto globals = make<Anon>();
        for (const char* name : classes) {
            std::string_view full(name);
            globals->set(String(full.substr(full.rfind('.') + 1)), Dynamic(Class::resolve(name)));
        }
        globals->set("new", makeFunction(Function::kVariadic, [](Args a) {
                         Class* c = Class::resolve(toString(arg(a, 0)).view());
                         if (!c) throwError("no such class");
                         return c->construct(a.subspan(1));
                     }));
        vm->setVars(globals);
    }
    std::string run(const char* chunk) {
        errors->items().clear();
        const rt::Dynamic result = vm->execute(rt::String(chunk), rt::String("test"));
        return errors->length() ? "error: " + rt::toString(errors->get(0)).str() : rt::toString(result).str();
    }
    rt::Ref<rt::Array> errors = rt::makeArray();
    rt::Ref<kestrin::LuaJIT> vm = rt::make<kestrin::LuaJIT>(rt::makeFunction(1, [list = errors](rt::Args a) {
        list->push(rt::arg(a, 0));
        return rt::Dynamic();
    }));
};
