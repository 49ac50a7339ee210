#pragma once
// Native modules: shared objects found by name, whose primitives are C symbols named after the
// primitive and its argument count ("name__count").
#include "runtime/core/Function.hpp"

namespace rt {

// The calling convention of every primitive: `count` arguments in, one value out.
using PrimitiveFn = void (*)(const Dynamic* args, Dynamic* result);

class Primitive : public Function {
public:
    Primitive(String name, int argCount, PrimitiveFn fn) : Function(argCount), name_(std::move(name)), fn_(fn) {}
    // Passes exactly `arity()` arguments (missing ones as null); fails when the module lacks it.
    Dynamic call(Args args) override;
    const String& name() const { return name_; }
    bool loaded() const { return fn_ != nullptr; }

private:
    String name_;
    PrimitiveFn fn_;
};

// How a primitive that a module lacks is named in the report: each module's loader has its own
// form, by the name alone or by the symbol, the name with its "__<count>" suffix.
enum class MissingPrimitiveReport { ByName, BySymbol };

// Looks the primitive up in module `module`. A module that cannot be loaded throws
// "Could not load module <module>@<name>__<count>"; a primitive the module lacks is reported on
// standard error ("Could not find primitive <name>.") and yields a primitive that fails with
// "Null Function Pointer" when called.
Ref<Primitive> loadPrimitive(const char* module, const char* name, int argCount,
                             MissingPrimitiveReport report = MissingPrimitiveReport::ByName);

// Where modules are looked for: the folders of KESTRIN_MODULE_PATH, then "modules" beside the
// executable, then the executable's own folder.
std::vector<std::string> moduleSearchPath();

}  // namespace rt

// Defines a primitive of a module: PRIMITIVE(luajit_execute, 3) { ... args[0..2] ..., return a Dynamic }
#define RT_PRIMITIVE(name, count)                                                                     \
    static ::rt::Dynamic name##_impl(const ::rt::Dynamic* args);                                      \
    extern "C" __attribute__((visibility("default"))) void name##__##count(const ::rt::Dynamic* args, \
                                                                           ::rt::Dynamic* result) {   \
        *result = name##_impl(args);                                                                  \
    }                                                                                                 \
    static ::rt::Dynamic name##_impl([[maybe_unused]] const ::rt::Dynamic* args)
