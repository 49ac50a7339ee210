#pragma once
// The reader's view of a DOCTYPE declaration: where it ends, and the general entities its
// internal subset declares. External entities are noted by name and never read.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace rt {

struct XmlEntities {
    // Name to replacement text: the quoted value with its character references replaced; the
    // references to other entities in it are expanded where the entity is used.
    std::unordered_map<std::string, std::string> internal;
    std::unordered_set<std::string> external;

    bool empty() const { return internal.empty() && external.empty(); }
};

// `from` is just past "<!DOCTYPE". Returns the position of the declaration's closing ">", or
// npos when the text ends first. Comments and processing instructions in the internal subset,
// and quoted text in its declarations, may hold "]", ">" and quotes. The entities declared go
// into `entities` when it is given; the first declaration of a name binds.
size_t scanDocType(std::string_view text, size_t from, XmlEntities* entities);

// The character that the digits of a reference "&#...;" name ("x" first for hexadecimal), or 0
// when they name none (a surrogate, a code past U+10FFFF, zero, no digits).
uint32_t xmlCharReference(std::string_view digits);

}  // namespace rt
