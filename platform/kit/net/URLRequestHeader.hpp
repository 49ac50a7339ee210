#pragma once
// nme.net.URLRequestHeader: one HTTP header of a request or response.
#include "runtime/core/Dynamic.hpp"

namespace nme {

class URLRequestHeader : public rt::Object {
    RT_CLASS(URLRequestHeader)
public:
    explicit URLRequestHeader(const rt::String& name = rt::String(""), const rt::String& value = rt::String(""))
        : name(name), value(value) {}
    rt::String name;
    rt::String value;
};

}  // namespace nme
