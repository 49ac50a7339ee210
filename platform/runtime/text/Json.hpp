#pragma once
// JSON text to and from dynamic values: objects become records that keep their field order,
// arrays become arrays, whole numbers stay integers.
#include "runtime/core/Dynamic.hpp"
#include "runtime/core/ValueNesting.hpp"

namespace rt {

class Json : public Object {
    RT_CLASS(Json)
public:
    // Objects and arrays may nest this deep, as deep as a value may go to Lua and back; deeper
    // input is refused with an error.
    static constexpr int kMaxDepth = kMaxValueNesting;

    // Throws "Invalid JSON: ..." with the byte position of the fault. A UTF-8 byte-order mark
    // before the value is passed over.
    static Dynamic parse(const String& text);
    // `replacer`, when a function, is called with (key, value) for every value, the root's key
    // being "", and its result is written instead. `space` (a text, or a count of blanks) turns
    // on one value per line, indented by it.
    static String stringify(const Dynamic& value, const Dynamic& replacer = Dynamic(),
                            const Dynamic& space = Dynamic());
};

}  // namespace rt
