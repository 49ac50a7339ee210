#pragma once
#include <vector>

namespace kestrin::project {

struct MimeMapping {
    const char* key;  // "." followed by the extension
    const char* mimeType;
};

// Every pair, in the order the table is built.
const std::vector<MimeMapping>& mimeMappings();

}  // namespace kestrin::project
