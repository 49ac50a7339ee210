#pragma once
// Which kind of editor suits a file. Scripts see the values of the enumeration "EditorType".
#include "runtime/core/Class.hpp"
#include "runtime/core/Convert.hpp"

namespace kestrin::project {

enum class EditorType : int { LUA_SCRIPT = 0, JAVA_SCRIPT = 1, TEXT = 2, XML = 3, UNKNOWN = 4 };

rt::Class* editorTypeEnum();

}  // namespace kestrin::project

template <>
struct rt::Convert<kestrin::project::EditorType> {
    static kestrin::project::EditorType from(const Dynamic& v) {
        if (auto* e = v.as<EnumValue>(); e && e->enumClass() == kestrin::project::editorTypeEnum())
            return kestrin::project::EditorType(e->index());
        return kestrin::project::EditorType::UNKNOWN;
    }
    static Dynamic to(kestrin::project::EditorType t) {
        return kestrin::project::editorTypeEnum()->createEnum(int(t), {});
    }
};
