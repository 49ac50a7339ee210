#pragma once
// One parsed HTTP/1.1 request ("GET" or "POST"), the method enumeration and the error value that
// refuses a request with a status code.
#include "runtime/core/Class.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/io/Bytes.hpp"

namespace kestrin::net {

// "HTTPMethod": get, post, custom(name).
rt::Class* httpMethodEnum();
rt::Dynamic httpGet();
rt::Dynamic httpPost();

class HTTPError : public rt::Object {
    RT_CLASS(HTTPError)
public:
    explicit HTTPError(int code) : code(code) {}
    int code;
    rt::String toString() const override;
};

[[noreturn]] void throwHttpError(int code);

class HTTPRequest : public rt::Object {
    RT_CLASS(HTTPRequest)
public:
    HTTPRequest(rt::String target, rt::String version);

    rt::String ourl;  // the target as sent, without its leading "/", query included
    rt::String url;  // the target before its first "?"
    rt::String version;
    rt::Ref<rt::StringMap> headers = rt::make<rt::StringMap>();
    rt::Dynamic method;
    rt::Ref<rt::StringMap> params = rt::make<rt::StringMap>();
    rt::Ref<rt::StringMap> posts = rt::make<rt::StringMap>();

    // Parses bytes [pos, pos + len) of buf. A malformed request line or header line throws an
    // HTTPError 400; bytes that end inside the header block throw the end-of-input error.
    static rt::Ref<HTTPRequest> read(const rt::Ref<rt::Bytes>& buf, int pos, int len);

    // A header line as the parser reads it: the first run of letters and hyphens directly
    // followed by ": " and more, and everything after that. False when the line is no header.
    static bool matchHeader(std::string_view line, std::string_view& name, std::string_view& value);

    // "a=1&b&c=2" into map: names trimmed, values as written, a piece without "=" maps to null.
    static void splitFields(std::string_view text, rt::StringMap& into);
};

}  // namespace kestrin::net
