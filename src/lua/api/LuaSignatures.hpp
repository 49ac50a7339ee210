#pragma once
// Lib.Reflect.members: how each member of a class is called, from what its registration says.
#include "runtime/core/Containers.hpp"

namespace rt {
class Class;
}

namespace kestrin::lua {

// One record a member: name, kind ("constructor", "field", "property", "method", "enum"),
// static, params (text, nil when unknown), result, readable, writable, arity.
rt::Ref<rt::Array> describeMembers(const rt::Class& cls);

}  // namespace kestrin::lua
