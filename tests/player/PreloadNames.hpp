#pragma once
// What the preloaded stand-ins test a name by: the suffix that marks the calls they hold.
#include <cstring>

namespace preload {

inline bool endsWith(const char* name, const char* suffix) {
    const size_t length = name ? std::strlen(name) : 0;
    const size_t tail = std::strlen(suffix);
    return length >= tail && std::strcmp(name + length - tail, suffix) == 0;
}

}  // namespace preload
