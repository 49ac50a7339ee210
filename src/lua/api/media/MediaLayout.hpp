#pragma once
// Which kit class stands under which name of `Lib.Media`: the records that hold a class (a
// binding with `_`, or the class object itself as the value) and those that carry a kit class's
// constants. Sub-tables are the prefixes of the paths.
#include <span>

namespace kestrin::lua::media {

enum class EntryKind : unsigned char {
    Binding,  // a record {`_` = class, `new` where a constructor row names it}
    ClassObject,  // the class or enumeration object itself
    Constants,  // a record of the class's constants only
};

struct LayoutEntry {
    const char* path;  // below `Lib.Media`, dotted: "Display.Bitmap"
    EntryKind kind;
    const char* kitClass;  // the class's script name
    bool withConstants;  // a binding that also carries the class's constants
    // The kit part this class waits for; null when the kit has it. Until it lands the entry
    // holds nil where the class would stand.
    const char* awaits;
};

std::span<const LayoutEntry> mediaLayout();

}  // namespace kestrin::lua::media
