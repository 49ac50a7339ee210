/*
 * Parses a raw request buffer into an HTTPRequest. The first line gives the method and the target,
 * and the lines up to the first empty one are headers. A POST's remainder then becomes post
 * fields, either as a multipart form or as one line of name=value pairs, and the query after the
 * target's first '?' goes into params. Lines come from LineReader, which throws end-of-input when
 * asked past the end, so a header block without its empty line ends in that error. The HTTPMethod
 * enum and the HTTPError and HTTPRequest classes are registered for scripts.
 */
#include "net/HTTPRequest.hpp"

#include <cctype>
#include <cstring>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/io/IoError.hpp"
#include "runtime/text/Utf8.hpp"

namespace kestrin::net {

using rt::String;

rt::Class* httpMethodEnum() {
    // Index 0 is get and index 1 is post, which is what createEnum(0) and createEnum(1) below rely
    // on; custom is the entry that carries an argument, its name.
    static rt::Class* c =
        rt::registerEnum("HTTPMethod", {{String("get"), 0}, {String("post"), 0}, {String("custom"), 1}});
    return c;
}
rt::Dynamic httpGet() {
    // Built once on first use and shared, so every GET request holds the same enum value.
    static const rt::Dynamic v = httpMethodEnum()->createEnum(0, {});
    return v;
}
rt::Dynamic httpPost() {
    static const rt::Dynamic v = httpMethodEnum()->createEnum(1, {});
    return v;
}
// Forces registration during static initialization instead of at the first call of httpGet or
// httpPost.
[[maybe_unused]] static const bool methodRegistered = (httpMethodEnum(), true);

String HTTPError::toString() const { return String("HTTPError " + std::to_string(code)); }

void throwHttpError(int code) { rt::throwValue(rt::Dynamic(rt::make<HTTPError>(code))); }

// Initializers run in member declaration order, ourl before url, so ourl copies the target before
// url moves it away; reordering the members would make ourl copy a moved-from value.
HTTPRequest::HTTPRequest(String target, String version)
    : ourl(target), url(std::move(target)), version(std::move(version)) {}

namespace {

// Lines of a byte range: up to each line feed, a carriage return before it dropped.
class LineReader {
public:
    LineReader(const uint8_t* data, size_t length) : p_(reinterpret_cast<const char*>(data)), end_(p_ + length) {}
    std::string_view next() {
        // Asking past the last line throws end-of-input: read lets this escape for a header block
        // without its empty line and treats it as no fields for a POST body.
        if (p_ == end_) rt::io::throwEof();
        const char* lf = static_cast<const char*>(std::memchr(p_, '\n', size_t(end_ - p_)));
        // A last line without a line feed is returned whole, so a carriage return at its end is
        // kept.
        if (!lf) {
            std::string_view last(p_, size_t(end_ - p_));
            p_ = end_;
            return last;
        }
        std::string_view line(p_, size_t(lf - p_));
        p_ = lf + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    }
    // Everything not yet read.
    std::string_view rest() const { return std::string_view(p_, size_t(end_ - p_)); }

private:
    const char* p_;
    const char* end_;
};

// A line that is not valid UTF-8 matches neither a request line nor a header line, so read answers
// it with 400.
bool validUtf8(std::string_view line) { return rt::Utf8::validate(String(line)); }

struct RequestLine {
    bool post = false;
    std::string_view target;
};

// "(GET|POST) /(.*) HTTP/(1\.1)" found anywhere in the line: the leftmost method, and the target up
// to the last " HTTP/1.1" after it.
bool matchRequestLine(std::string_view line, RequestLine& out) {
    static constexpr std::string_view kVersion = " HTTP/1.1";
    if (!validUtf8(line)) return false;
    // Example: "xx GET /a?b HTTP/1.1" finds "GET /" at 3, so the target starts at 8 and runs to
    // the " HTTP/1.1" at 11, giving post false and target "a?b", without its leading slash.
    for (size_t s = 0; s < line.size(); ++s) {
        size_t targetStart;
        if (line.compare(s, 5, "GET /") == 0) targetStart = s + 5;
        else if (line.compare(s, 6, "POST /") == 0) targetStart = s + 6;
        else continue;
        // rfind takes the last version marker, so a target may itself contain " HTTP/1.1" and
        // still end at the last one.
        size_t v = line.rfind(kVersion);
        if (v == std::string_view::npos || v < targetStart) return false;  // a later start has no more room
        // Only a POST match has 'P' at position s, so one character tells the two methods apart.
        out.post = line[s] == 'P';
        out.target = line.substr(targetStart, v - targetStart);
        return true;
    }
    return false;
}

// Digits are not name characters: in "X1: a" the run "X" is followed by '1', so the line is no
// header line.
bool isNameChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; }

// "([a-zA-Z-]+): (.+)" found anywhere in the line.
bool matchHeaderLine(std::string_view line, std::string_view& name, std::string_view& value) {
    if (!validUtf8(line)) return false;
    size_t s = 0;
    // Example: in "a b: c" the run "a" is followed by a space, so the scan moves on and matches at
    // "b", giving name "b" and value "c".
    while (s < line.size()) {
        if (!isNameChar(line[s])) {
            ++s;
            continue;
        }
        size_t e = s;
        while (e < line.size() && isNameChar(line[e])) ++e;
        // e + 2 < size needs at least one byte after ": ", so "X-A: " with nothing after it is no
        // header line and read refuses it with 400.
        if (e + 2 < line.size() && line[e] == ':' && line[e + 1] == ' ') {
            name = line.substr(s, e - s);
            value = line.substr(e + 2);
            return true;
        }
        s = e;  // every start inside this run ends at the same place
    }
    return false;
}

// Space, plus the control characters from tab through carriage return.
bool isBlank(char c) { return c == ' ' || (c >= 9 && c <= 13); }

std::string_view trim(std::string_view t) {
    while (!t.empty() && isBlank(t.front())) t.remove_prefix(1);
    while (!t.empty() && isBlank(t.back())) t.remove_suffix(1);
    return t;
}

bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The value of `key` among the "; key=value" parameters of a header value, quotes removed.
std::string_view parameter(std::string_view value, std::string_view key) {
    // Example: for 'form-data; name="f"; filename="a.txt"' and key "filename", the first segment
    // starts "name=\"f\"", not the key, and is skipped; the second gives a.txt once its quotes are
    // removed.
    for (size_t semi = value.find(';'); semi != std::string_view::npos; semi = value.find(';', semi + 1)) {
        std::string_view rest = trim(value.substr(semi + 1));
        // rest.size() <= key.size() also refuses a segment that is only the key, since the check
        // of rest[key.size()] needs a byte there.
        if (rest.size() <= key.size() || !sameLetters(rest.substr(0, key.size()), key) || rest[key.size()] != '=')
            continue;
        rest.remove_prefix(key.size() + 1);
        if (!rest.empty() && rest.front() == '"') {
            rest.remove_prefix(1);
            // A quoted value runs to the next quote, or to the end when none follows, so
            // semicolons inside the quotes stay in it.
            return rest.substr(0, rest.find('"'));
        }
        return trim(rest.substr(0, rest.find(';')));
    }
    return {};
}

// The boundary of a "multipart/form-data" body, or empty.
std::string multipartBoundary(const rt::StringMap& headers) {
    static constexpr std::string_view kType = "multipart/form-data";
    // The first Content-Type whose value starts with the multipart type in any letter case
    // decides; it yields an empty boundary when no boundary parameter is found.
    for (const auto& [name, value] : headers.raw()) {
        if (!sameLetters(name.view(), "Content-Type") || !value.isString()) continue;
        const String text = value.asString();
        std::string_view v = text.view();
        if (v.size() >= kType.size() && sameLetters(v.substr(0, kType.size()), kType))
            return std::string(parameter(v, "boundary"));
    }
    return {};
}

// Each part of a multipart form: its name to its content; a file part adds "<name>.filename".
void splitMultipart(std::string_view body, std::string_view boundary, rt::StringMap& into) {
    const std::string delimiter = "--" + std::string(boundary);
    size_t at = body.find(delimiter);
    while (at != std::string_view::npos) {
        // at points at a delimiter here: first the one found before the loop, then the one that
        // ended the last part, reached by skipping its CR LF.
        at += delimiter.size();
        if (body.compare(at, 2, "--") == 0) return;  // the closing delimiter
        // Whatever follows the delimiter on its line is skipped up to the line feed; the part's
        // headers run from there to the blank line.
        size_t headStart = body.find('\n', at);
        size_t headEnd = headStart == std::string_view::npos ? headStart : body.find("\r\n\r\n", headStart + 1);
        if (headEnd == std::string_view::npos) return;
        std::string_view name, filename;
        bool named = false, hasFile = false;
        for (std::string_view head = body.substr(headStart + 1, headEnd - headStart - 1); !head.empty();) {
            size_t lf = head.find('\n');
            std::string_view line = head.substr(0, lf);
            head = lf == std::string_view::npos ? std::string_view() : head.substr(lf + 1);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            size_t colon = line.find(':');
            // Only Content-Disposition lines count; when several are present, the last one sets
            // the name and the file name.
            if (colon == std::string_view::npos || !sameLetters(trim(line.substr(0, colon)), "Content-Disposition"))
                continue;
            std::string_view value = line.substr(colon + 1);
            name = parameter(value, "name");
            named = value.find("name=") != std::string_view::npos;
            filename = parameter(value, "filename");
            hasFile = value.find("filename=") != std::string_view::npos;
        }
        // Adding four skips the CR LF CR LF that ends the part's headers.
        const size_t contentStart = headEnd + 4;
        const size_t contentEnd = body.find("\r\n" + delimiter, contentStart);
        if (contentEnd == std::string_view::npos) return;  // cut short: what was whole stays
        // A part is kept only with a nonempty name; its content is what lies between the blank
        // line and the CR LF before the next delimiter.
        if (named && !name.empty()) {
            into.set(String(name), rt::Dynamic(String(body.substr(contentStart, contentEnd - contentStart))));
            if (hasFile) into.set(String(std::string(name) + ".filename"), rt::Dynamic(String(filename)));
        }
        // Adding two skips the CR LF, leaving at on the next delimiter for the next round.
        at = contentEnd + 2;
    }
}

}  // namespace

bool HTTPRequest::matchHeader(std::string_view line, std::string_view& name, std::string_view& value) {
    return matchHeaderLine(line, name, value);
}

// Example: "a=1&b&c=2=3& d =4" gives a to "1", b to null, c to "2" because the value is cut at a
// second '=', and d to "4"; values are neither trimmed nor decoded, and a piece with an empty name
// is skipped.
void HTTPRequest::splitFields(std::string_view text, rt::StringMap& into) {
    size_t start = 0;
    // start may equal the size after a trailing '&'; that empty last piece then goes through once
    // and is skipped for its empty name.
    while (start <= text.size()) {
        size_t amp = text.find('&', start);
        std::string_view piece =
            text.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
        size_t eq = piece.find('=');
        std::string_view name = trim(piece.substr(0, eq));
        if (!name.empty()) {
            if (eq == std::string_view::npos) {
                into.set(String(name), rt::Dynamic());
            } else {
                std::string_view rest = piece.substr(eq + 1);
                into.set(String(name), rt::Dynamic(String(rest.substr(0, rest.find('=')))));
            }
        }
        if (amp == std::string_view::npos) break;
        start = amp + 1;
    }
}

rt::Ref<HTTPRequest> HTTPRequest::read(const rt::Ref<rt::Bytes>& buf, int pos, int len) {
    // The bound is written as len > length - pos, so the sum pos + len is never formed and cannot
    // overflow int.
    if (!buf || pos < 0 || len < 0 || pos > buf->length() || len > buf->length() - pos) rt::io::throwOutsideBounds();
    LineReader lines(buf->data() + pos, size_t(len));
    RequestLine first;
    // An empty range throws end-of-input here rather than 400, because next finds nothing to read.
    if (!matchRequestLine(lines.next(), first)) throwHttpError(400);
    // Only version 1.1 passes matchRequestLine, so the version is fixed here.
    auto request = rt::make<HTTPRequest>(String(first.target), String("1.1"));
    request->method = first.post ? httpPost() : httpGet();
    for (std::string_view line; !(line = lines.next()).empty();) {
        std::string_view name, value;
        if (!matchHeaderLine(line, name, value)) throwHttpError(400);
        request->headers->set(String(name), rt::Dynamic(String(value)));
    }
    // Only a POST reads a body, and its Content-Type header alone decides between multipart and
    // name=value text.
    const std::string boundary = first.post ? multipartBoundary(*request->headers) : std::string();
    if (!boundary.empty()) {
        splitMultipart(lines.rest(), boundary, *request->posts);
    } else if (first.post) {
        try {
            // A non-multipart body is only its first line; a POST with nothing after the blank
            // line throws end-of-input, which is caught and taken as no fields.
            splitFields(lines.next(), *request->posts);
        } catch (const rt::Thrown& t) {
            if (!rt::io::isEof(t.value())) throw;
        }
    }
    // The query is split from the target as sent: url keeps what comes before the first '?', ourl
    // keeps the whole target, and without a '?' url stays the whole target.
    std::string_view target = first.target;
    size_t q = target.find('?');
    if (q != std::string_view::npos) {
        request->url = String(target.substr(0, q));
        splitFields(target.substr(q + 1), *request->params);
    }
    return request;
}

RT_REGISTER(HTTPError, "HTTPError",
            [](rt::ClassBuilder<HTTPError>& b) { b.constructor<int>("code").field<&HTTPError::code>("code"); });

RT_REGISTER(HTTPRequest, "HTTPRequest", [](rt::ClassBuilder<HTTPRequest>& b) {
    b.constructor<String, String>("target, version")
        .field<&HTTPRequest::ourl>("ourl")
        .field<&HTTPRequest::url>("url")
        .field<&HTTPRequest::version>("version")
        .field<&HTTPRequest::headers>("headers")
        .field<&HTTPRequest::method>("method")
        .field<&HTTPRequest::params>("params")
        .field<&HTTPRequest::posts>("posts", rt::nullable)
        .staticMethod<&HTTPRequest::read>("read");
});

}  // namespace kestrin::net
