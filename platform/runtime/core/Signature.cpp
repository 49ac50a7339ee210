/*
 * Turns the text a class registration writes for a member, such as "move(x, y = 0): Bool", into a
 * name plus parameter and result texts, and turns those back into display forms. parseSignature
 * splits the text and keeps the pieces in a pool that lives for the process, so a Signature holds
 * bare char pointers. writtenDefaults reads the literal defaults out of the kept parameter text.
 * signatureParams merges the written names with the member's known types and those defaults, and
 * signatureResult prefers a written result over the types' one.
 */
#include "runtime/core/Signature.hpp"

#include <cmath>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/ClassBuilder.hpp"

namespace {

// Strips only space characters; tabs and other blanks stay.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

}  // namespace

namespace rt::detail {

namespace {

// Signature texts live as long as their class, which is as long as the process: a pool that is
// never freed keeps them, as classes are read until the very end. A deque never moves its texts.
const char* keep(std::string_view s) {
    static std::mutex lock;
    // Made with new and never deleted, so the texts outlive static destruction at exit.
    static auto* texts = new std::deque<std::string>();
    std::lock_guard<std::mutex> hold(lock);
    return texts->emplace_back(s).c_str();
}

// An empty result text becomes null, so signatureResult falls back to the member's types.
const char* keepUnlessEmpty(std::string_view s) { return s.empty() ? nullptr : keep(s); }

}  // namespace

Signature parseSignature(const char* text, String& name) {
    const std::string_view all(text);
    // The first '(' and the last ')' bound the list, so nested parentheses stay inside it: "f(a =
    // g(1))" gives params "a = g(1)".
    const size_t open = all.find('(');
    Signature s;
    if (open != std::string_view::npos) {
        const size_t close = all.rfind(')');
        name = String(trimmed(all.substr(0, open)));
        if (close == std::string_view::npos || close < open) throw Thrown(String("Unclosed parameter list: ") + name);
        // Kept even when empty, so a written "()" leaves params non-null, unlike a member written
        // with no list.
        s.params = keep(trimmed(all.substr(open + 1, close - open - 1)));
        const std::string_view rest = trimmed(all.substr(close + 1));
        if (!rest.empty() && rest.front() == ':') s.result = keepUnlessEmpty(trimmed(rest.substr(1)));
        return s;
    }
    const size_t colon = all.find(':');
    if (colon == std::string_view::npos) {
        // With neither '(' nor ':', the whole text is the name, untrimmed, and params and result
        // stay null.
        name = String(text);
        return s;
    }
    // A property form such as "count: Int" gives name "count" and result "Int".
    name = String(trimmed(all.substr(0, colon)));
    s.result = keepUnlessEmpty(trimmed(all.substr(colon + 1)));
    return s;
}

}  // namespace rt::detail

namespace rt {

namespace {

// Splits a parameter list at its top-level commas.
std::vector<std::string_view> splitParams(std::string_view list) {
    // Every '"' toggles quoting, which hides brackets and commas; depth counts open brackets of
    // any kind, so a, f(b, c), "x,y" gives three parts.
    std::vector<std::string_view> parts;
    int depth = 0;
    bool quoted = false;
    size_t start = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const char c = list[i];
        if (c == '"') quoted = !quoted;
        else if (quoted) continue;
        else if (c == '(' || c == '[' || c == '{') ++depth;
        else if (c == ')' || c == ']' || c == '}') --depth;
        else if (c == ',' && depth == 0) {
            parts.push_back(trimmed(list.substr(start, i - start)));
            start = i + 1;
        }
    }
    // An all-blank list gives no parts, rather than one empty part.
    if (!trimmed(list).empty()) parts.push_back(trimmed(list.substr(start)));
    return parts;
}

std::string valueText(const Dynamic& v) {
    if (v.isNull()) return "nil";
    if (v.isString()) return "\"" + std::string(v.rawString().data(), v.rawString().length()) + "\"";
    const String text = toString(v);
    return std::string(text.data(), text.length());
}

}  // namespace

String signatureParams(const Signature& s, const DefaultArgs* defaults) {
    const std::string_view written = s.params ? std::string_view(s.params) : std::string_view();
    const MemberTypes* types = s.types ? s.types() : nullptr;
    // Written text that already has a ':' is taken to carry its own types and comes back
    // unchanged, as does any text when the types are unknown.
    if (!types || written.find(':') != std::string_view::npos) return String(std::string(written));
    const std::vector<std::string_view> names = splitParams(written);
    const size_t n = types->params.size();
    const size_t withDefault = defaults ? defaults->trailing.size() : 0;
    std::string out;
    // The types decide the count: a name missing from the written list becomes argN, counted from
    // 1.
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) out += ", ";
        if (i < names.size()) out += names[i];
        else out += "arg" + std::to_string(i + 1);
        out += ": ";
        out.append(types->params[i].data(), types->params[i].length());
        // Defaults are laid against the last params: with three types and one default, only the
        // third gets " = " and trailing[0].
        if (i >= n - withDefault) out += " = " + valueText(defaults->trailing[i - (n - withDefault)]);
    }
    return String(out);
}

String signatureResult(const Signature& s) {
    if (s.result) return String(s.result);
    if (s.types) return s.types()->result;
    return String();
}

}  // namespace rt

namespace rt::detail {

namespace {

// The value a default is written as, or false for an expression the member's code works out.
bool writtenValue(std::string_view text, Dynamic& out) {
    if (text == "nil") out = Dynamic();
    else if (text == "true" || text == "false") out = Dynamic(text == "true");
    else if (text == "NaN") out = Dynamic(std::nan(""));
    else if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        out = Dynamic(String(text.substr(1, text.size() - 2)));
    else {
        const std::string s(text);
        char* end = nullptr;
        const double number = std::strtod(s.c_str(), &end);
        // The whole text must be a number, so an expression such as "n * 2" returns false.
        if (s.empty() || end != s.c_str() + s.size()) return false;
        // Whole numbers within int range become ints and others doubles: "3" gives int 3, while
        // "2.5" and "1e10" give doubles.
        const bool integral = number == std::trunc(number) && std::fabs(number) <= 2147483647.0;
        out = integral ? Dynamic(int(number)) : Dynamic(number);
    }
    return true;
}

}  // namespace

const DefaultArgs* writtenDefaults(const char* params) {
    if (!params) return nullptr;
    DefaultArgs d;
    bool started = false;
    size_t position = 0;
    for (std::string_view part : splitParams(params)) {
        const size_t eq = part.find('=');
        Dynamic value;
        // A default counts only when the text after '=' is a literal that writtenValue reads.
        const bool given = eq != std::string_view::npos && writtenValue(trimmed(part.substr(eq + 1)), value);
        if (given && !started) {
            started = true;
            d.first = position;
        }
        // From the first given default on, every param adds a value, which is nil when it has none
        // or has an expression: "a, b = 1, c" gives first 1 and trailing [1, nil], trimmed below
        // to [1].
        if (started) d.trailing.push_back(value);
        ++position;
    }
    // Trailing nils add nothing, and would make a call look as if it passed them.
    while (!d.trailing.empty() && d.trailing.back().isNull()) d.trailing.pop_back();
    return d.trailing.empty() ? nullptr : new DefaultArgs(std::move(d));  // lives as long as the class
}

}  // namespace rt::detail
