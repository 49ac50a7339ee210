#include "app/Env.hpp"
#include "app/LineStart.hpp"

#include "runtime/core/Error.hpp"
#include "runtime/io/Stream.hpp"

namespace kestrin {

namespace {
constexpr int kLF = 10, kCR = 13;

// The next byte, or -1 at the end of the input; other input errors pass through.
int nextByte(rt::Input& input) {
    try {
        return input.readByte();
    } catch (const rt::Thrown& e) {
        if (rt::io::isEof(e.value())) return -1;
        throw;
    }
}

bool isContinuation(unsigned char b) { return b >= 0x80 && b <= 0xBF; }
}  // namespace

std::string_view withoutByteOrderMark(std::string_view line) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(line[i]); };
    if (line.empty() || byte(0) != 0xEF) return line;
    if (line.size() >= 3 && byte(1) == 0xBB && byte(2) == 0xBF) return line.substr(3);
    if (line.size() >= 2 && !isContinuation(byte(1))) rt::throwError(rt::String("This file not utf8 based"));
    return line;
}

rt::String Env::readUtf8Line(rt::Input& input) {
    std::string line;
    int first = nextByte(input);
    if (first < 0) return rt::String("");
    // A line end as the first byte is left over from the line before and dropped.
    if (first != kLF && first != kCR) line.push_back(char(first));
    int b;
    while ((b = nextByte(input)) >= 0 && b != kLF) line.push_back(char(b));
    const bool endedByLineFeed = b == kLF;

    if (first == 0xEF) line.erase(0, line.size() - withoutByteOrderMark(line).size());
    if (endedByLineFeed && !line.empty() && line.back() == char(kCR)) line.pop_back();
    return rt::String(line);
}

}  // namespace kestrin
