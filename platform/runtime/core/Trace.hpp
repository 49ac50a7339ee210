#pragma once
// The one replaceable trace function and line-atomic, unbuffered standard output and error.
#include <functional>
#include <string_view>

#include "runtime/core/Dynamic.hpp"

namespace rt {

struct PosInfos {
    const char* fileName = "";
    int lineNumber = 0;
    const char* className = "";
    const char* methodName = "";
};

using TraceFunction = std::function<void(const Dynamic& value, const PosInfos* pos)>;

// Replaces the trace function and returns the one it replaced. The default writes
// "file:line: value" on standard output.
TraceFunction setTrace(TraceFunction fn);
void trace(const Dynamic& value, const PosInfos* pos = nullptr);

// Each call writes its text as one unit, at once.
void writeOut(std::string_view text);
void writeErr(std::string_view text);
inline void printLine(std::string_view text) {
    std::string s(text);
    s += '\n';
    writeOut(s);
}

}  // namespace rt

#define RT_POS() (::rt::PosInfos{__FILE__, __LINE__, "", __func__})
#define RT_TRACE(value)                           \
    ::rt::trace((value), []() {                   \
        static const ::rt::PosInfos p = RT_POS(); \
        return &p;                                \
    }())
