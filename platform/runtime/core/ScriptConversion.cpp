/*
 * Builds the TypeErrors of script-to-host conversion and the out-of-line readings behind
 * fromScript. siteText turns a ConversionSite into the head of the message, and fail adds the
 * expected type and a description of what was given. ConversionError keeps those parts so
 * rethrowFor can name a member or constructor afterwards. numericReading and integerOutOfRange
 * cover the non-number and out-of-range cases that the inline path hands over.
 */
#include "runtime/core/ScriptConversion.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "runtime/core/Class.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Function.hpp"

namespace rt {

namespace {

// Text that is a number as a whole, blanks around it allowed: "12", " -3.5 ", "0x1F", "1e3".
bool numberFromText(const String& text, double& out) {
    // The text is copied into a std::string so strtod gets a terminated buffer. Blanks are space
    // and tab through carriage return.
    const std::string s(text.view());
    const char* begin = s.c_str();
    while (*begin == ' ' || (*begin >= '\t' && *begin <= '\r')) ++begin;
    if (!*begin) return false;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(begin, &end);
    // Nothing parsed, or a NaN reading, means no number. For example, "12abc" stops at 'a' and
    // then fails the trailing check, while " -3.5 " gives -3.5.
    if (end == begin || std::isnan(value)) return false;
    while (*end == ' ' || (*end >= '\t' && *end <= '\r')) ++end;
    if (*end) return false;
    out = value;
    return true;
}

std::string siteText(const ConversionSite& site) {
    std::string text = "TypeError: ";
    // A member's own class wins over site.cls. For example, member f of class C at position 1
    // gives "TypeError: C.f: argument 2"; a constructor gives "C.new: ", and a position below 0
    // gives "the value".
    const Class* owner = site.member ? site.member->owner : site.cls;
    if (owner) text += owner->name().str() + ".";
    if (site.member) text += site.member->name.str() + ": ";
    else if (owner) text += "new: ";
    else if (site.label) text += std::string(site.label) + ": ";
    if (site.position >= 0) text += "argument " + std::to_string(site.position + 1);
    else text += "the value";
    return text;
}

[[noreturn]] void fail(const ConversionSite& site, const std::string& expected, const Dynamic& value) {
    // An argument past the count given reads "got nothing" rather than a description of its
    // default value: with given 1, position 1 is missing.
    const bool missing = site.position >= 0 && size_t(site.position) >= site.given;
    throw ConversionError(site, expected, missing ? std::string("nothing") : describeGiven(value).str());
}

}  // namespace

ConversionError::ConversionError(const ConversionSite& site, std::string expected, std::string given)
    : Thrown(Dynamic(String(siteText(site) + " must be " + expected + ", got " + given))),
      site_(site),
      expected_(std::move(expected)),
      given_(std::move(given)) {}

void ConversionError::rethrowFor(const Member& member) const {
    // A site that already names its member or class is kept, so the innermost name wins. Otherwise
    // a copy is thrown with the name filled in.
    if (site_.member || site_.cls) throw *this;
    ConversionSite named = site_;
    named.member = &member;
    throw ConversionError(named, expected_, given_);
}

void ConversionError::rethrowFor(const Class& cls) const {
    if (site_.member || site_.cls) throw *this;
    ConversionSite named = site_;
    named.cls = &cls;
    throw ConversionError(named, expected_, given_);
}

void throwMissingArgument(const Member& member, size_t given, size_t arity) {
    // Position is set to given, so the text names the first absent argument: 2 given of 3 reads
    // "argument 3 is missing (3 expected)".
    ConversionSite site{&member, nullptr, int(given), given};
    throwError(String(siteText(site) + " is missing (" + std::to_string(arity) + " expected)"));
}

String describeGiven(const Dynamic& value) {
    switch (value.type()) {
        case Dynamic::Type::Null:
            return String("nil");
        case Dynamic::Type::Bool:
            return String(value.asBool() ? "a boolean (true)" : "a boolean (false)");
        case Dynamic::Type::Int:
        case Dynamic::Type::Int64:
        case Dynamic::Type::Float:
            return String("a number (" + toString(value).str() + ")");
        case Dynamic::Type::String: {
            // Strings show at most 40 bytes, with "..." added when longer.
            std::string text(value.rawString().view().substr(0, 40));
            return String("a string (\"" + text + (value.rawString().length() > 40 ? "...\")" : "\")"));
        }
        case Dynamic::Type::Object:
            break;
    }
    // Records and arrays are both called a table.
    if (value.as<Anon>() || value.as<Array>()) return String("a table");
    if (value.as<Function>()) return String("a function");
    const Class* cls = value.asObject()->getClass();
    return cls ? String("a " + cls->name().str()) : String("an object");
}

void throwConversionError(const ConversionSite& site, const char* expected, const Dynamic& value) {
    fail(site, expected, value);
}

void throwClassConversionError(const ConversionSite& site, const Class* expected, const Dynamic& value, bool required) {
    const std::string what = expected ? "a " + expected->name().str() : std::string("an object");
    fail(site, required ? what : what + " or nil", value);
}

int64_t integerOutOfRange(double number, const ConversionSite& site, int bits, bool isSigned) {
    // NaN is not an error here: it converts to 0.
    if (std::isnan(number)) return 0;
    // The range text follows integerLow in the header, so an unsigned type also takes the
    // negatives of its signed size. For example, 16 bits unsigned reads "an integer from -32768 to
    // 65535".
    std::string range;
    if (bits >= 64) range = isSigned ? "a 64-bit integer" : "an unsigned 64-bit integer";
    else if (isSigned)
        range = "an integer from " + std::to_string(-(int64_t(1) << (bits - 1))) + " to " +
                std::to_string((int64_t(1) << (bits - 1)) - 1);
    else
        range = "an integer from " + std::to_string(-(int64_t(1) << (bits - 1))) + " to " +
                std::to_string((int64_t(1) << bits) - 1);
    fail(site, range, Dynamic(number));
}

Dynamic numericReading(const Dynamic& value, const ConversionSite& site) {
    double number = 0;
    switch (value.type()) {
        case Dynamic::Type::Bool:
            return Dynamic(value.asBool() ? 1 : 0);
        case Dynamic::Type::String:
            if (numberFromText(value.rawString(), number)) return Dynamic(number);
            break;
        case Dynamic::Type::Object:
            // Records, arrays and functions have no number; other host values keep their own.
            if (!value.as<Anon>() && !value.as<Array>() && !value.as<Function>()) return Dynamic(value.asFloat());
            break;
        case Dynamic::Type::Null:
            // An argument left out or nil: the member's own reading of "none" (a written nil has none).
            if (site.position >= 0) return Dynamic(0);
            break;
        default:
            break;
    }
    // Reached by non-numeric text, records, arrays, functions, a nil written value, and whatever
    // the default branch lets through.
    fail(site, "a number", value);
}

}  // namespace rt
