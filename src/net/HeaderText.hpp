#pragma once
// What may go into a header line of either side: a name that is an HTTP token, and a value
// without CR, LF or NUL, so that no text of a script's starts a header or a body of its own.
#include "runtime/core/String.hpp"

namespace kestrin::net {

bool isTokenChar(unsigned char c);
bool hasLineBreakOrNul(std::string_view s);

// Both throw a message that starts with "Invalid header" and says what is wrong; a nil name or
// value is refused as well.
void requireHeaderName(const rt::String& name);
void requireHeaderValue(const rt::String& name, const rt::String& value);

}  // namespace kestrin::net
