#include "lua/ErrorHints.hpp"

#include <regex>
#include <string>
#include <vector>

namespace kestrin::lua {

namespace {

struct Hint {
    std::regex pattern;  // group 1 is the name, where the explanation names it
    const char* before;
    const char* after;
};

// Compiled on the first error, not at start-up: most runs never raise one.
const std::vector<Hint>& hints() {
    static const std::vector<Hint> kHints = {
        {std::regex(R"(attempt to index local 'self' \(a \w+ value\))"),
         "was the function called with '.'? object:method() passes the object as self", ""},
        {std::regex(R"(attempt to (?:index|call) field '([^']+)' \(a nil value\))"), "nothing is named '",
         "' there: a misspelt or missing name of a table, Lib's tables too, reads nil"},
        {std::regex(R"(attempt to call method '([^']+)' \(a nil value\))"), "the object has no method '",
         "': check its spelling, and that it is a method (called with ':')"},
        {std::regex(R"(attempt to call global '([^']+)' \(a nil value\))"), "no function is named '",
         "': check its spelling, or define it before this line runs"},
    };
    return kHints;
}

}  // namespace

// Lua's words stand at the front of a message; the search stays there, so a thrown text of any
// length costs little and cannot take the regex engine deep.
constexpr size_t kSearched = 512;

rt::String withErrorHint(const rt::String& message) {
    const std::string text = message.str();
    const std::string head = text.substr(0, kSearched);
    std::smatch found;
    for (const Hint& hint : hints()) {
        if (!std::regex_search(head, found, hint.pattern)) continue;
        std::string explained = hint.before;
        if (found.size() > 1) explained += found[1].str() + hint.after;
        // Placed right after Lua's words, before what a wrapper put behind them.
        const size_t at = size_t(found.position(0) + found.length(0));
        return rt::String(text.substr(0, at) + ": " + explained + text.substr(at));
    }
    return message;
}

}  // namespace kestrin::lua
