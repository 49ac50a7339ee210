#pragma once
// Named HTTP status codes, standard and common unofficial ones, for scripts.
#include "runtime/core/Class.hpp"

namespace kestrin::net {

class HTTPStatusCode : public rt::Object {
    RT_CLASS(HTTPStatusCode)
public:
    struct Entry {
        const char* name;
        int code;
    };
    static const std::vector<Entry>& all();
};

}  // namespace kestrin::net
