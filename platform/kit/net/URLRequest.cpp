/*
 * Registers URLRequest: a url-only constructor, read-write fields, a header helper, toString and
 * the authType constants. requestHeaders, data and credentials are registered as nullable, so
 * scripts may set them to null.
 */
#include "kit/net/URLRequest.hpp"

#include "kit/net/URLRequestHeader.hpp"
#include "runtime/core/ArgPolicy.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

URLRequest::URLRequest(const rt::String& u) : url(u) {}

void URLRequest::setRequestHeader(const rt::String& name, const rt::String& value) {
    // A script may have set the list to null, so a fresh one is made before appending.
    if (!requestHeaders) requestHeaders = rt::make<rt::Array>();
    // Each call appends; a repeated name adds a second header instead of replacing the first.
    requestHeaders->push(rt::Dynamic(rt::make<URLRequestHeader>(name, value)));
}

// A null url prints as "[URLRequest url=null]"; otherwise the url text sits between the brackets.
rt::String URLRequest::toString() const { return rt::String("[URLRequest url=") + (url.isNull() ? "null" : url) + "]"; }

RT_REGISTER(URLRequest, "nme.net.URLRequest", [](rt::ClassBuilder<URLRequest>& b) {
    // Omitting the url leaves it null, which toString shows as "null".
    b.constructor("url: String = nil",
                  [](rt::Args a) -> rt::Dynamic { return rt::Dynamic(rt::make<URLRequest>(textArg(a, 0))); })
        .field<&URLRequest::url>("url")
        .field<&URLRequest::userAgent>("userAgent")
        .field<&URLRequest::requestHeaders>("requestHeaders", rt::nullable)
        .field<&URLRequest::authType>("authType")
        .field<&URLRequest::cookieString>("cookieString")
        .field<&URLRequest::verbose>("verbose")
        .field<&URLRequest::method>("method")
        .field<&URLRequest::contentType>("contentType")
        .field<&URLRequest::data>("data", rt::nullable)
        .field<&URLRequest::credentials>("credentials", rt::nullable)
        .field<&URLRequest::followRedirects>("followRedirects")
        .field<&URLRequest::nmeBytes>("nmeBytes")
        .method<&URLRequest::setRequestHeader>("setRequestHeader(name, value)")
        .method<&URLRequest::toString>("toString")
        .constant("AUTH_BASIC", URLRequest::AUTH_BASIC)
        .constant("AUTH_DIGEST", URLRequest::AUTH_DIGEST)
        .constant("AUTH_GSSNEGOTIATE", URLRequest::AUTH_GSSNEGOTIATE)
        .constant("AUTH_NTLM", URLRequest::AUTH_NTLM)
        .constant("AUTH_DIGEST_ANY", URLRequest::AUTH_DIGEST_ANY)
        .constant("AUTH_DIGEST_IE", URLRequest::AUTH_DIGEST_IE);
});

}  // namespace nme
