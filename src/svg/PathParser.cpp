#include "svg/PathParser.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "runtime/core/Error.hpp"
#include "runtime/core/StaticValue.hpp"
#include "runtime/core/Std.hpp"

namespace kestrin::svg {

// Filled before any parse, which may come on any thread.
std::vector<int> PathParser::sCommandArgs = [] {
    std::vector<int> table(128);
    for (int code = 0; code < 128; ++code) table[size_t(code)] = PathParser::commandArgs(code);
    return table;
}();

namespace {

bool isNumberClass(int c) { return c <= PathParser::FLOAT && c >= PathParser::FLOAT_EXP; }

[[noreturn]] void fail(const rt::String& what, const rt::String& path, size_t from) {
    constexpr int64_t kQuoted = 256;  // enough to find the place; path data can run to megabytes
    rt::throwError(what + " near '" + path.substr(int64_t(from), kQuoted) + "'");
}

// Where the pen is between commands: what relative commands, smooth curves and closes start from.
struct Pen {
    double x = 0, y = 0, controlX = 0, controlY = 0, moveX = 0, moveY = 0;

    // The pen after `step`: at its end, and for curves at the control point a smooth curve reflects.
    void follow(uint8_t kind, const double* n) {
        const size_t count = PathSteps::numbersOf(kind);
        x = controlX = n[count - 2];
        y = controlY = n[count - 1];
        if (kind == PathSteps::QuadraticStep) {
            controlX = n[0];
            controlY = n[1];
        } else if (kind == PathSteps::CubicStep) {
            controlX = n[2];
            controlY = n[3];
        }
    }
};

// The step of one complete command from the pen, or false for a code that is no command letter;
// a move sets where a later close returns to.
bool resolve(int code, const double* a, Pen& pen, uint8_t& kind, double* n) {
    const double px = pen.x, py = pen.y, rx = 2 * px - pen.controlX, ry = 2 * py - pen.controlY;
    auto set = [&](uint8_t k, std::initializer_list<double> values) {
        kind = k;
        std::copy(values.begin(), values.end(), n);
        return true;
    };
    auto arc = [&](double x, double y) {
        const uint8_t flags = (a[3] != 0 ? PathSteps::kArcLarge : 0) | (a[4] != 0 ? PathSteps::kArcSweep : 0);
        return set(uint8_t(PathSteps::ArcStep + flags), {px, py, a[0], a[1], a[2], x, y});
    };
    switch (code) {
        case 'M':
            pen.moveX = a[0];
            pen.moveY = a[1];
            return set(PathSteps::MoveStep, {a[0], a[1]});
        case 'm':
            pen.moveX = a[0] + px;
            pen.moveY = a[1] + py;
            return set(PathSteps::MoveStep, {pen.moveX, pen.moveY});
        case 'L':
            return set(PathSteps::LineStep, {a[0], a[1]});
        case 'l':
            return set(PathSteps::LineStep, {a[0] + px, a[1] + py});
        case 'H':
            return set(PathSteps::LineStep, {a[0], py});
        case 'h':
            return set(PathSteps::LineStep, {a[0] + px, py});
        case 'V':
            return set(PathSteps::LineStep, {px, a[0]});
        case 'v':
            return set(PathSteps::LineStep, {px, a[0] + py});
        case 'C':
            return set(PathSteps::CubicStep, {a[0], a[1], a[2], a[3], a[4], a[5]});
        case 'c':
            return set(PathSteps::CubicStep, {a[0] + px, a[1] + py, a[2] + px, a[3] + py, a[4] + px, a[5] + py});
        case 'S':
            return set(PathSteps::CubicStep, {rx, ry, a[0], a[1], a[2], a[3]});
        case 's':
            return set(PathSteps::CubicStep, {rx, ry, a[0] + px, a[1] + py, a[2] + px, a[3] + py});
        case 'Q':
            return set(PathSteps::QuadraticStep, {a[0], a[1], a[2], a[3]});
        case 'q':
            return set(PathSteps::QuadraticStep, {a[0] + px, a[1] + py, a[2] + px, a[3] + py});
        case 'T':
            return set(PathSteps::QuadraticStep, {rx, ry, a[0], a[1]});
        case 't':
            return set(PathSteps::QuadraticStep, {rx, ry, a[0] + px, a[1] + py});
        case 'A':
            return arc(a[5], a[6]);
        case 'a':
            return arc(a[5] + px, a[6] + py);
        case 'Z':
        case 'z':
            return set(PathSteps::CloseStep, {pen.moveX, pen.moveY});
        default:
            return false;
    }
}

// A number of path data: the text between `from` and `to` read as strtod reads it, no further.
double numberIn(const rt::String& path, size_t from, size_t to) {
    std::string_view text = path.view().substr(from, to - from);
    // from_chars takes no plus sign; a sign after it has ended the number before.
    if (text.starts_with('+')) text.remove_prefix(1);
    double value = 0;
    auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (fault == std::errc::invalid_argument) return std::nan("");
    // Past the range of a double: what strtod makes of it (an infinity or a zero).
    if (fault == std::errc::result_out_of_range) return rt::Std::parseFloat(path.substring(int64_t(from), int64_t(to)));
    return value;
}

// The scanning state of one parse call.
struct Scan {
    // Without a sink the scan only counts the steps, and reads no numbers.
    Scan(const rt::String& path, bool convertCubics, StepSink* sink, size_t stepLimit = SIZE_MAX)
        : path(path), convertCubics(convertCubics), sink(sink), stepLimit(stepLimit) {}

    const rt::String& path;
    bool convertCubics;
    StepSink* sink;
    size_t stepLimit, stepCount = 0;
    size_t drawnCalls = 0, drawnNumbers = 0;
    Pen pen;
    // The last command's step, as the parser's `prev` segment; a converted cubic stays a cubic here.
    uint8_t lastKind = 0;
    double last[PathSteps::kMostNumbers] = {};
    bool any = false;
    double args[PathSteps::kMostNumbers] = {};
    size_t argCount = 0;
    int command = -1, expected = -1;
    size_t commandPos = 0, pos = 0;
    bool completed = false;

    // Scripts may replace the table while this parse runs.
    const std::vector<int> table = rt::staticValue(PathParser::sCommandArgs);

    int classOf(int code) const {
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
        const Pen before = pen;
        uint8_t kind = 0;
        double n[PathSteps::kMostNumbers];
        if (!resolve(command, args, pen, kind, n))
            fail(rt::String("Unknown command ") + rt::String::fromCharCode(uint32_t(command)), path, commandPos);
        if (stepCount >= PathParser::kMaxSegments)
            rt::throwError(rt::String("path data has more than ") +
                           rt::String::fromInt(int64_t(PathParser::kMaxSegments)) + " segments");
        pen.follow(kind, n);
        lastKind = kind;
        std::copy(n, n + PathSteps::numbersOf(kind), last);
        any = true;
        drawnCalls += PathSteps::callsOf(kind);
        drawnNumbers += PathSteps::drawnNumbersOf(kind);
        if (convertCubics && kind == PathSteps::CubicStep) {
            stepCount += 4;
            if (sink)
                for (const auto& q : CubicSegment::quadraticsOf(before.x, before.y, n[0], n[1], n[2], n[3], n[4], n[5]))
                    sink->step(PathSteps::QuadraticStep, q.data());
        } else {
            ++stepCount;
            if (sink) sink->step(kind, n);
        }
        if (expected == 0) {
            command = expected = -1;
        } else if (command == 'M') {
            command = 'L';
        } else if (command == 'm') {
            command = 'l';
        }
        clearArgs();
        completed = true;
        commandPos = pos;
    }

    void clearArgs() {
        argCount = 0;
        std::fill(std::begin(args), std::end(args), 0.0);
    }

    // The parser's state as a script sees it after a parse: the last command's segment and the
    // start of the last subpath.
    void handOver(PathParser& parser) const {
        parser.prev = any ? PathSteps::segmentOf(lastKind, last) : nullptr;
        parser.lastMoveX = pen.moveX;
        parser.lastMoveY = pen.moveY;
    }

    void completionCheck() {
        if (command != -1 && int(argCount) == expected) emit();
    }

    void run() {
        const size_t n = path.length();
        while (pos <= n && stepCount < stepLimit) {
            int code = pos == n ? ' ' : path[pos];
            int c = code == 0 || code >= 128 ? PathParser::UNKNOWN : classOf(code);
            if (c == PathParser::SEPARATOR) {
                ++pos;
                completionCheck();
            } else if (c >= 0) {
                command = code;
                expected = c;
                clearArgs();
                completed = false;
                commandPos = pos;
                ++pos;
                completionCheck();
            } else if (isNumberClass(c)) {
                // An arc's two flags are one digit each and need no separator: "a20 20 0 1140 0".
                bool flag = (command == 'A' || command == 'a') && (argCount == 3 || argCount == 4) &&
                            (code == '0' || code == '1');
                size_t end = flag ? pos + 1 : numberEnd(pos, c);
                bool counted = command != -1;
                if (counted) args[argCount++] = sink ? numberIn(path, pos, end) : 0;
                pos = end;
                if (counted && int(argCount) == expected) emit();
            } else {
                fail("failed parsing path", path, pos);
            }
        }
        if (command != -1 && !completed && stepCount < stepLimit)
            fail(rt::String("Unfinished command (") + rt::String::fromInt(int64_t(argCount)) + "/" +
                     rt::String::fromInt(expected) + ")",
                 path, commandPos);
    }
};

}  // namespace

int PathParser::commandArgs(int code) {
    if (code == 10) return SEPARATOR;
    if (code < 0 || code > 127) return UNKNOWN;
    switch (std::toupper(code)) {
        case 'A':
            return 7;
        case 'C':
            return 6;
        case 'Q':
        case 'S':
            return 4;
        case 'L':
        case 'M':
        case 'T':
            return 2;
        case 'H':
        case 'V':
            return 1;
        case 'Z':
            return 0;
        case '+':
        case '-':
            return FLOAT_SIGN;
        case '.':
            return FLOAT_DOT;
        case 'E':
            return FLOAT_EXP;
        case '\t':
        case '\r':
        case ' ':
        case ',':
            return SEPARATOR;
        default:
            return code >= '0' && code <= '9' ? FLOAT : UNKNOWN;
    }
}

std::vector<rt::Ref<PathSegment>> PathParser::parse(const rt::String& path, bool convertCubics) {
    SegmentList list;
    Scan scan(path, convertCubics, &list);
    try {
        scan.run();
    } catch (const rt::Thrown&) {
        scan.handOver(*this);
        throw;
    }
    scan.handOver(*this);
    return std::move(list.segments);
}

PathParser::Count PathParser::countSteps(const rt::String& path, bool convertCubics, rt::String& error) {
    Scan scan(path, convertCubics, nullptr);
    try {
        scan.run();
    } catch (const rt::Thrown& e) {
        if (scan.stepCount >= kMaxSegments) throw;
        error = rt::toString(e.value());
    }
    return {scan.stepCount, scan.drawnCalls, scan.drawnNumbers};
}

void PathParser::parseInto(const rt::String& path, bool convertCubics, StepSink& sink, size_t limit) {
    Scan scan(path, convertCubics, &sink, limit);
    try {
        scan.run();
    } catch (const rt::Thrown&) {
        // The fault was reported when the steps were counted.
    }
}

rt::Ref<PathSegment> PathParser::createCommand(int code, const std::vector<double>& given) {
    double a[PathSteps::kMostNumbers] = {};
    for (size_t i = 0; i < given.size() && i < PathSteps::kMostNumbers; ++i) a[i] = given[i];
    Pen pen{prevX(), prevY(), prevCX(), prevCY(), lastMoveX, lastMoveY};
    uint8_t kind = 0;
    double n[PathSteps::kMostNumbers];
    if (!resolve(code, a, pen, kind, n)) return nullptr;
    lastMoveX = pen.moveX;
    lastMoveY = pen.moveY;
    return PathSteps::segmentOf(kind, n);
}

}  // namespace kestrin::svg
