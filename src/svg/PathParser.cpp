#include "svg/PathParser.hpp"

#include <cctype>

#include "runtime/core/Error.hpp"
#include "runtime/core/Std.hpp"

namespace kestrin::svg {

std::vector<int> PathParser::sCommandArgs;

namespace {

bool isNumberClass(int c) { return c <= PathParser::FLOAT && c >= PathParser::FLOAT_EXP; }

[[noreturn]] void fail(const rt::String& what, const rt::String& path, size_t from) {
    constexpr int64_t kQuoted = 256;  // enough to find the place; path data can run to megabytes
    rt::throwError(what + " near '" + path.substr(int64_t(from), kQuoted) + "'");
}

// The scanning state of one parse call.
struct Scan {
    const rt::String& path;
    bool convertCubics;
    PathParser& parser;
    std::vector<rt::Ref<PathSegment>> result;
    std::vector<double> args;
    int command = -1, expected = -1;
    size_t commandPos = 0, pos = 0;
    bool completed = false;

    int classOf(int code) const {
        const auto& table = PathParser::sCommandArgs;
        return code >= 0 && size_t(code) < table.size() ? table[size_t(code)] : PathParser::UNKNOWN;
    }

    // The end of the number that starts at `start` with class `first`.
    size_t numberEnd(size_t start, int first) const {
        bool pointSeen = first == PathParser::FLOAT_DOT || first == PathParser::FLOAT_EXP;
        int exponent = first == PathParser::FLOAT_EXP ? 0 : -1;
        size_t end = start + 1;
        for (; end < path.length(); ++end) {
            int code = path[end];
            if (code > 127) break;
            int c = classOf(code);
            if (!isNumberClass(c)) break;
            if (c == PathParser::FLOAT_DOT) {
                if (pointSeen) break;
                pointSeen = true;
            } else if (exponent < 0) {
                if (c == PathParser::FLOAT_EXP) {
                    pointSeen = true;
                    exponent = 0;
                } else if (c == PathParser::FLOAT_SIGN) {
                    break;
                }
            } else if (c == PathParser::FLOAT || (c == PathParser::FLOAT_SIGN && exponent == 0)) {
                ++exponent;
            } else {
                break;
            }
        }
        return end;
    }

    void emit() {
        double px = 0, py = 0;
        if (convertCubics && parser.prev) {
            px = parser.prev->prevX();
            py = parser.prev->prevY();
        }
        parser.prev = parser.createCommand(command, args);
        if (!parser.prev)
            fail(rt::String("Unknown command ") + rt::String::fromCharCode(uint32_t(command)), path, commandPos);
        if (result.size() >= PathParser::kMaxSegments)
            rt::throwError(rt::String("path data has more than ") + rt::String::fromInt(int64_t(PathParser::kMaxSegments)) +
                           " segments");
        if (convertCubics && parser.prev->getType() == PathSegment::CUBIC) {
            for (auto& q : static_cast<CubicSegment&>(*parser.prev).toQuadratics(px, py)) result.push_back(q);
        } else {
            result.push_back(parser.prev);
        }
        if (expected == 0) {
            command = expected = -1;
        } else if (command == 'M') {
            command = 'L';
        } else if (command == 'm') {
            command = 'l';
        }
        args.clear();
        completed = true;
        commandPos = pos;
    }

    void completionCheck() {
        if (command != -1 && int(args.size()) == expected) emit();
    }

    void run() {
        const size_t n = path.length();
        while (pos <= n) {
            int code = pos == n ? ' ' : path[pos];
            int c = code == 0 || code >= 128 ? PathParser::UNKNOWN : classOf(code);
            if (c == PathParser::SEPARATOR) {
                ++pos;
                completionCheck();
            } else if (c >= 0) {
                command = code;
                expected = c;
                args.clear();
                completed = false;
                commandPos = pos;
                ++pos;
                completionCheck();
            } else if (isNumberClass(c)) {
                // An arc's two flags are one digit each and need no separator: "a20 20 0 1140 0".
                bool flag = (command == 'A' || command == 'a') && (args.size() == 3 || args.size() == 4) &&
                            (code == '0' || code == '1');
                size_t end = flag ? pos + 1 : numberEnd(pos, c);
                bool counted = command != -1;
                if (counted) args.push_back(rt::Std::parseFloat(path.substring(int64_t(pos), int64_t(end))));
                pos = end;
                if (counted && int(args.size()) == expected) emit();
            } else {
                fail("failed parsing path", path, pos);
            }
        }
        if (command != -1 && !completed)
            fail(rt::String("Unfinished command (") + rt::String::fromInt(int64_t(args.size())) + "/" +
                     rt::String::fromInt(expected) + ")",
                 path, commandPos);
    }
};

}  // namespace

PathParser::PathParser() {
    if (sCommandArgs.empty()) {
        sCommandArgs.resize(128);
        for (int code = 0; code < 128; ++code) sCommandArgs[size_t(code)] = commandArgs(code);
    }
}

int PathParser::commandArgs(int code) {
    if (code == 10) return SEPARATOR;
    if (code < 0 || code > 127) return UNKNOWN;
    switch (std::toupper(code)) {
    case 'A': return 7;
    case 'C': return 6;
    case 'Q': case 'S': return 4;
    case 'L': case 'M': case 'T': return 2;
    case 'H': case 'V': return 1;
    case 'Z': return 0;
    case '+': case '-': return FLOAT_SIGN;
    case '.': return FLOAT_DOT;
    case 'E': return FLOAT_EXP;
    case '\t': case '\r': case ' ': case ',': return SEPARATOR;
    default: return code >= '0' && code <= '9' ? FLOAT : UNKNOWN;
    }
}

std::vector<rt::Ref<PathSegment>> PathParser::parse(const rt::String& path, bool convertCubics) {
    lastMoveX = lastMoveY = 0;
    prev = nullptr;
    Scan scan{path, convertCubics, *this, {}, {}};
    scan.run();
    return std::move(scan.result);
}

std::vector<rt::Ref<PathSegment>> PathParser::parseUpToError(const rt::String& path, bool convertCubics,
                                                             rt::String& error) {
    lastMoveX = lastMoveY = 0;
    prev = nullptr;
    Scan scan{path, convertCubics, *this, {}, {}};
    try {
        scan.run();
    } catch (const rt::Thrown& e) {
        if (scan.result.size() >= kMaxSegments) throw;
        error = rt::toString(e.value());
    }
    return std::move(scan.result);
}

rt::Ref<PathSegment> PathParser::createCommand(int code, const std::vector<double>& given) {
    double a[7] = {0, 0, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < given.size() && i < 7; ++i) a[i] = given[i];
    const double px = prevX(), py = prevY(), rx = 2 * px - prevCX(), ry = 2 * py - prevCY();
    switch (code) {
    case 'M': lastMoveX = a[0]; lastMoveY = a[1]; return rt::make<MoveSegment>(a[0], a[1]);
    case 'm': lastMoveX = a[0] + px; lastMoveY = a[1] + py; return rt::make<MoveSegment>(lastMoveX, lastMoveY);
    case 'L': return rt::make<DrawSegment>(a[0], a[1]);
    case 'l': return rt::make<DrawSegment>(a[0] + px, a[1] + py);
    case 'H': return rt::make<DrawSegment>(a[0], py);
    case 'h': return rt::make<DrawSegment>(a[0] + px, py);
    case 'V': return rt::make<DrawSegment>(px, a[0]);
    case 'v': return rt::make<DrawSegment>(px, a[0] + py);
    case 'C': return rt::make<CubicSegment>(a[0], a[1], a[2], a[3], a[4], a[5]);
    case 'c': return rt::make<CubicSegment>(a[0] + px, a[1] + py, a[2] + px, a[3] + py, a[4] + px, a[5] + py);
    case 'S': return rt::make<CubicSegment>(rx, ry, a[0], a[1], a[2], a[3]);
    case 's': return rt::make<CubicSegment>(rx, ry, a[0] + px, a[1] + py, a[2] + px, a[3] + py);
    case 'Q': return rt::make<QuadraticSegment>(a[0], a[1], a[2], a[3]);
    case 'q': return rt::make<QuadraticSegment>(a[0] + px, a[1] + py, a[2] + px, a[3] + py);
    case 'T': return rt::make<QuadraticSegment>(rx, ry, a[0], a[1]);
    case 't': return rt::make<QuadraticSegment>(rx, ry, a[0] + px, a[1] + py);
    case 'A': return rt::make<ArcSegment>(px, py, a[0], a[1], a[2], a[3] != 0, a[4] != 0, a[5], a[6]);
    case 'a': return rt::make<ArcSegment>(px, py, a[0], a[1], a[2], a[3] != 0, a[4] != 0, a[5] + px, a[6] + py);
    case 'Z': case 'z': {
        auto close = rt::make<DrawSegment>(lastMoveX, lastMoveY);
        close->closes = true;
        return close;
    }
    default: return nullptr;
    }
}

}  // namespace kestrin::svg
