/*
 * Describes a request with its url, method, headers, body and credentials. Defaults make a GET
 * with a form content type and an empty header list. setRequestHeader appends URLRequestHeader
 * entries to requestHeaders.
 */
#pragma once
// nme.net.URLRequest: what a loader fetches and how (method, headers, body, credentials).
#include "runtime/core/Containers.hpp"

namespace nme {

class URLRequest : public rt::Object {
    RT_CLASS(URLRequest)
public:
    // Values of authType.
    enum Auth {
        AUTH_BASIC = 1,
        AUTH_DIGEST = 2,
        AUTH_GSSNEGOTIATE = 4,
        AUTH_NTLM = 8,
        // 15 is 1 | 2 | 4 | 8, the four values above combined.
        AUTH_DIGEST_ANY = 15,
        AUTH_DIGEST_IE = 16
    };

    explicit URLRequest(const rt::String& url = rt::String());

    rt::String url;
    rt::String userAgent;
    // Starts empty but may later hold null, which setRequestHeader replaces with a new array.
    rt::Ref<rt::Array> requestHeaders = rt::make<rt::Array>();
    int authType = 0;
    // Starts as the empty string, not null, as does credentials.
    rt::String cookieString = rt::String("");
    bool verbose = false;
    rt::String method = rt::String("GET");
    rt::String contentType = rt::String("application/x-www-form-urlencoded");
    rt::Dynamic data;
    rt::String credentials = rt::String("");
    bool followRedirects = true;
    rt::Dynamic nmeBytes;

    void setRequestHeader(const rt::String& name, const rt::String& value);
    rt::String toString() const override;
};

}  // namespace nme
