/*
 * Checks header names and values before they go into a header line: a name must be a nonempty run
 * of token characters, and a value must be non-nil and hold no CR, LF or NUL. Every refusal throws
 * a runtime error that names the problem and, for values, the header.
 */
#include "net/HeaderText.hpp"

#include "runtime/core/Error.hpp"

namespace kestrin::net {

bool isTokenChar(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(char(c)) != std::string_view::npos;
}

bool hasLineBreakOrNul(std::string_view s) {
    // The explicit length of three keeps the NUL in the set; a plain literal would end the view
    // before it.
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

void requireHeaderName(const rt::String& name) {
    if (name.isNull()) rt::throwError(rt::String("Invalid header: the name is nil"));
    if (name.empty()) rt::throwError(rt::String("Invalid header: the name is empty"));
    for (unsigned char c : name.view())
        if (!isTokenChar(c))
            rt::throwError(rt::String("Invalid header name: only letters, digits and !#$%&'*+-.^_`|~ may be used"));
}

void requireHeaderValue(const rt::String& name, const rt::String& value) {
    const std::string which = name.isNull() ? std::string() : " of " + name.str();
    if (value.isNull()) rt::throwError(rt::String("Invalid header: the value" + which + " is nil"));
    if (hasLineBreakOrNul(value.view()))
        rt::throwError(rt::String("Invalid header: the value" + which + " holds a line break or NUL"));
}

}  // namespace kestrin::net
