#pragma once
// The texture formats a context can make: the plain ones. Compressed data has no decoder here,
// so asking for it fails at once rather than drawing garbage later.
#include "runtime/core/String.hpp"

namespace nme {

void requireUncompressed(const rt::String& format, const char* what);

}  // namespace nme
