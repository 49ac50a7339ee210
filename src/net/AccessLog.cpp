/*
 * Writes one access-log line per request: local time, the method, then the quoted URL, handed to
 * LogBatch. Control characters, quotes and backslashes are escaped, so a line can't be split or
 * unquoted.
 */
#include "net/AccessLog.hpp"

#include <ctime>

#include "net/LogBatch.hpp"

namespace kestrin::net {

namespace {

// "%Y-%m-%d %H:%M:%S" of now, local time; the text is made once a second per thread.
std::string_view localNow() {
    // strftime runs only when the second changes, and the returned view points into this thread's
    // buffer.
    thread_local std::time_t shown = -1;
    thread_local char text[32];
    const std::time_t now = std::time(nullptr);
    if (now != shown) {
        std::tm tm{};
        localtime_r(&now, &tm);
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
        shown = now;
    }
    return text;
}

void appendEscaped(std::string& out, std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char c : text) {
        // For example, a tab (0x09) becomes \x09 and a double quote (0x22) becomes \x22.
        if (c < 0x20 || c == 0x7f || c == '"' || c == '\\') {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
}

}  // namespace

std::string AccessLog::escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendEscaped(out, text);
    return out;
}

void AccessLog::write(std::string_view method, std::string_view url) {
    thread_local std::string line;
    line.assign(localNow());
    line += " - ";
    appendEscaped(line, method);
    line += " - \"";
    appendEscaped(line, url);
    line += "\"\n";
    LogBatch::write(line);
}

}  // namespace kestrin::net
