#pragma once
// What a reported script error means, for the slips Lua's own wording leaves a newcomer to
// decode: a method called with '.' and a name that reads nil because it is misspelt.
#include "runtime/core/String.hpp"

namespace kestrin::lua {

// `message` with a short explanation after it when it is one of those slips; else unchanged.
rt::String withErrorHint(const rt::String& message);

}  // namespace kestrin::lua
