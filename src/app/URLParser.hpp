#pragma once
// A URL, or any text shaped like one, split into fourteen named parts by one regular expression
// whose parts are all optional. A part the text does not have is null.
#include <array>

#include "runtime/core/Containers.hpp"
#include "runtime/core/Dynamic.hpp"

namespace kestrin {

class URLParser : public rt::Object {
    RT_CLASS(URLParser)
public:
    // Fails with "regexp_matched - no valid match" for a null url or one that is not UTF-8.
    explicit URLParser(const rt::String& url);
    static rt::Ref<URLParser> parse(const rt::String& url) { return rt::make<URLParser>(url); }

    // The names of the parts, in group order: group i of the expression fills part i.
    static const std::array<const char*, 14>& partNames();
    // The same names as scripts read them (`URLParser._parts`).
    static rt::Ref<rt::Array> get_parts();

    rt::String url, source, protocol, authority, userInfo, user, password, host, port, relative, path, directory, file,
        query, anchor;

    rt::String toString() const override;

private:
    rt::String* part(size_t i);
    const rt::String* part(size_t i) const { return const_cast<URLParser*>(this)->part(i); }
};

}  // namespace kestrin
