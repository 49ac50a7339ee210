/*
 * Registers the script enumeration "EditorType" once and hands back the same class on every call.
 * The names are listed in the order of the C++ enum, since the conversions map between the two by
 * index.
 */
#include "app/project/EditorType.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace kestrin::project {

rt::Class* editorTypeEnum() {
    static rt::Class* c = rt::registerEnum("EditorType", {{rt::String("LUA_SCRIPT"), 0},
                                                          {rt::String("JAVA_SCRIPT"), 0},
                                                          {rt::String("TEXT"), 0},
                                                          {rt::String("XML"), 0},
                                                          {rt::String("UNKNOWN"), 0}});
    return c;
}

namespace {
// Forces the registration while the program starts, before any script asks for the enumeration.
[[maybe_unused]] const bool registered = (editorTypeEnum(), true);
}

}  // namespace kestrin::project
