#pragma once
// Errors are thrown as values; a report takes the value's text form and, where wanted, the
// call stack captured at the throw.
#include <exception>
#include <string>
#include <vector>

#include "runtime/core/Dynamic.hpp"

namespace rt {

class Thrown : public std::exception {
public:
    explicit Thrown(Dynamic value, bool captureStack = false);
    const Dynamic& value() const noexcept { return value_; }
    const char* what() const noexcept override { return text_.c_str(); }
    const std::vector<std::string>& stack() const noexcept { return stack_; }

private:
    Dynamic value_;
    std::string text_;
    std::vector<std::string> stack_;
};

[[noreturn]] void throwValue(const Dynamic& value);
[[noreturn]] inline void throwError(const String& message) { throwValue(Dynamic(message)); }

// The text of whatever a catch-all caught: a thrown value, a C++ exception, or "unknown".
String describeCurrentException();
// The thrown value of the current exception, or its text when it was not a thrown value.
Dynamic currentExceptionValue();

// The native call stack of the calling thread, innermost first, one frame a line.
std::vector<std::string> captureCallStack(int skip = 0);
std::string formatCallStack(const std::vector<std::string>& frames);

}  // namespace rt
