/*
 * Reads the head of an HTTP response. endOf finds where the blank line ends the head in a buffer
 * that may still be growing. parse turns those bytes into a status, a map of the header lines as
 * written, and what a reader of the body needs: Content-Length and whether Transfer-Encoding is
 * chunked. parse throws on a bad status or length rather than returning a partial head.
 */
#include "net/HttpResponseHead.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "runtime/core/Error.hpp"
#include "runtime/core/Std.hpp"

namespace kestrin::net {

using rt::String;

namespace {

// Returns an ASCII-lowered copy. The cast to unsigned char keeps bytes above 0x7F from reaching
// tolower as negative values.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Returns a view of the same bytes with leading and trailing whitespace removed.
std::string_view trim(std::string_view t) {
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
    return t;
}

// How many digits the integer read takes from `word`: after a sign and a "0x", the run of
// (hexadecimal) digits.
size_t digitsOfNumber(std::string_view word) {
    if (!word.empty() && (word.front() == '-' || word.front() == '+')) word.remove_prefix(1);
    const bool hex = word.size() > 1 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    if (hex) word.remove_prefix(2);
    // find_first_not_of gives npos when every byte is a digit, so the min clamps it to the length:
    // "200" gives 3 and "+0x1F4" gives 3.
    return std::min(word.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789"), word.size());
}

}  // namespace

// For "HTTP/1.1 200 OK\r\n\r\n" the four bytes are found at 15, giving 19. A complete head is at
// least four bytes long, so 0 can only mean incomplete.
size_t HttpResponseHead::endOf(std::string_view bytes, size_t from) {
    size_t at = bytes.find("\r\n\r\n", from);
    return at == std::string_view::npos ? 0 : at + 4;
}

HttpResponseHead HttpResponseHead::parse(std::string_view head) {
    HttpResponseHead h;
    // With no CRLF at all, lineEnd is npos and the whole head is the status line.
    size_t lineEnd = head.find("\r\n");
    std::string_view statusLine = head.substr(0, lineEnd);
    // The status is the word between the first and second blanks: "HTTP/1.1 404 Not Found" gives
    // "404".
    size_t firstBlank = statusLine.find(' ');
    rt::Dynamic status;
    if (firstBlank != std::string_view::npos) {
        std::string_view word = statusLine.substr(firstBlank + 1);
        word = word.substr(0, word.find(' '));
        // A status is three digits; a longer number would wrap in the integer read and pass as
        // another status (2^32 + 200 as 200).
        if (digitsOfNumber(word) > 3) word = {};
        status = rt::Std::parseInt(String(word));
    }
    // The status stays null when the line has no blank. Otherwise only 1 through 999 pass.
    if (status.isNull() || status.asInt() <= 0 || status.asInt() > 999) rt::throwError(String("Response status error"));
    h.status = status.asInt();
    h.headers = rt::make<rt::StringMap>();
    // The lineEnd check ends the loop once the last line had no CRLF, because start then wraps
    // from npos + 2 to 1.
    for (size_t start = lineEnd + 2; lineEnd != std::string_view::npos && start < head.size();) {
        lineEnd = head.find("\r\n", start);
        std::string_view line =
            head.substr(start, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - start);
        start = lineEnd + 2;
        // Skips the empty line that closes the head, and any other empty line.
        if (line.empty()) continue;
        // A line without ": " keeps the whole line as its name, with an empty value.
        size_t sep = line.find(": ");
        std::string_view name = line.substr(0, sep);
        std::string_view value = sep == std::string_view::npos ? std::string_view() : trim(line.substr(sep + 2));
        h.headers->set(String(name), rt::Dynamic(String(value)));
        std::string key = lower(name);
        if (key == "content-length") {
            // A length that is no number, or a second one that differs, leaves the body's end unknown.
            int64_t n = 0;
            // The value is already trimmed, so any byte left after the digits fails the check:
            // "12abc" throws and so does "-5".
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (ec != std::errc() || end != value.data() + value.size() || n < 0)
                rt::throwError(String("Invalid Content-Length"));
            // A repeated "10" is accepted; "10" followed by "12" throws.
            if (h.contentLength && *h.contentLength != n) rt::throwError(String("Conflicting Content-Length"));
            h.contentLength = n;
        } else if (key == "transfer-encoding") {
            // Only the whole value "chunked", in any case, counts: "gzip, chunked" gives false. A
            // later Transfer-Encoding line replaces the earlier result.
            h.chunked = lower(value) == "chunked";
        }
    }
    return h;
}

}  // namespace kestrin::net
