#pragma once
// The kit's constant tables (GraphicsPathCommand, Keyboard, URLRequestMethod, ...): class
// objects that hold named constants and nothing else.
#include <initializer_list>

#include "runtime/core/Class.hpp"

namespace nme {

struct KitConstant {
    const char* name;
    rt::Dynamic value;
};

rt::Class* registerKitConstants(const char* name, std::initializer_list<KitConstant> constants);

}  // namespace nme

// In the table's .cpp: registers the class `name` with the constants at load time.
#define NME_KIT_CONSTANTS(Tag, name, ...) \
    [[maybe_unused]] static const rt::Class* kitConstants_##Tag = nme::registerKitConstants(name, __VA_ARGS__)
