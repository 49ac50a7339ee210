/*
 * Carries a thrown Dynamic with its text and an optional call stack. The describe and value
 * helpers rethrow the exception being handled to learn its kind, turning a Thrown into its value
 * and anything else into text. captureCallStack reads up to 64 frames and demangles each symbol
 * where it can.
 */
#include "runtime/core/Error.hpp"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>

namespace rt {

Thrown::Thrown(Dynamic value, bool captureStack) : value_(std::move(value)), text_(toString(value_).str()) {
    // A skip of 1 leaves out this constructor's own frame.
    if (captureStack) stack_ = captureCallStack(1);
}

void throwValue(const Dynamic& value) { throw Thrown(value); }

String describeCurrentException() {
    try {
        // Must run inside a handler; with no exception being handled, a bare rethrow calls
        // std::terminate.
        throw;
    } catch (const Thrown& t) {
        return toString(t.value());
    } catch (const std::exception& e) {
        return String(e.what());
    } catch (...) {
        return String("unknown error");
    }
}

Dynamic currentExceptionValue() {
    try {
        throw;
    } catch (const Thrown& t) {
        return t.value();
    } catch (...) {
        // A non-Thrown exception becomes its description as a String value.
        return describeCurrentException();
    }
}

static std::string demangleFrame(const char* symbol) {
    // Frames read "file(mangled+offset) [address]".
    std::string text(symbol);
    size_t open = text.find('('), plus = text.find('+', open);
    // The symbol is kept unchanged when it has no parenthesis, no '+', or no name between them.
    if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return text;
    std::string mangled = text.substr(open + 1, plus - open - 1);
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
                                                std::free);
    // Names that fail to demangle keep the whole raw frame text.
    if (status != 0 || !name) return text;
    return name.get();
}

std::vector<std::string> captureCallStack(int skip) {
    void* frames[64];
    int n = backtrace(frames, 64);
    std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, n), std::free);
    std::vector<std::string> out;
    if (!symbols) return out;
    // Index 0 is captureCallStack itself, so 1 + skip drops it plus the requested callers.
    for (int i = 1 + skip; i < n; ++i) out.push_back(demangleFrame(symbols.get()[i]));
    return out;
}

std::string formatCallStack(const std::vector<std::string>& frames) {
    std::string out;
    for (const auto& f : frames) out += "Called from " + f + "\n";
    return out;
}

}  // namespace rt
