/*
 * Registers URLRequestHeader with the runtime as nme.net.URLRequestHeader, with a constructor
 * taking an optional name and value (each empty by default) and exposing both as script fields.
 */
#include "kit/net/URLRequestHeader.hpp"

#include "runtime/core/ArgPolicy.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

RT_REGISTER(URLRequestHeader, "nme.net.URLRequestHeader", [](rt::ClassBuilder<URLRequestHeader>& b) {
    b.constructor("name: String = \"\", value: String = \"\"",
                  [](rt::Args a) -> rt::Dynamic {
                      return rt::Dynamic(rt::make<URLRequestHeader>(textArg(a, 0), textArg(a, 1)));
                  })
        .field<&URLRequestHeader::name>("name")
        .field<&URLRequestHeader::value>("value");
});

}  // namespace nme
