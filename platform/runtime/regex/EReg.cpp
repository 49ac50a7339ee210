/*
 * EReg wraps a RegexPattern, with option letters parsed into PCRE flags plus the global flag, and
 * keeps the last match (its subject and spans) for matched, matchedLeft, matchedRight and
 * matchedPos. match and matchSub set that state through search. split, replace and map walk the
 * matches with forEachMatch over one Search, so a subject's UTF-8 is checked once per call. Each
 * public method except escape holds the recursive lock, and map keeps holding it while its
 * callback calls back into the same object. Of the three walks, only map changes the last match.
 */
#include "runtime/regex/EReg.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <optional>

#include "runtime/core/Blocking.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Reflect.hpp"

namespace rt {

namespace {

// 'g' is no PCRE flag, so it is reported through `global`. 'u' is accepted and ignored because
// RegexPattern always compiles with UTF. Any other letter throws, so "gx" fails with "Regexp
// unknown modifier : x".
uint32_t compileOptions(const String& options, bool& global) {
    uint32_t flags = 0;
    for (char c : options.view()) {
        switch (c) {
            case 'g':
                global = true;
                break;
            case 'i':
                flags |= PCRE2_CASELESS;
                break;
            case 'm':
                flags |= PCRE2_MULTILINE;
                break;
            case 's':
                flags |= PCRE2_DOTALL;
                break;
            case 'u':
                break;
            default:
                throwError(String("Regexp unknown modifier : ") + String(&c, 1));
        }
    }
    return flags;
}

const String& requireText(const String& s) {
    if (s.isNull()) throwError(String("Regexp match error : null string"));
    return s;
}

String span(std::string_view subject, size_t start, size_t end) {
    // A group that took no part gives String(), the null result that matched() documents.
    if (start == RegexPattern::kUnset) return String();
    return String(subject.substr(start, end - start));
}

// Visits the matches of the search from left to right. `visit` says whether it used the match;
// without `global` the walk ends after the first used one. An empty match steps one character on.
// Each search is bounded by the engine's match limit, but a long text may hold many costly
// matches: the stop of the calling VM ends the walk between two of them.
template <class Visit>
void forEachMatch(RegexPattern::Search& search, size_t size, bool global, Visit&& visit) {
    std::vector<size_t> spans;
    std::optional<StopCheck> stopCheck;
    // The stop check is set up only for global walks.
    if (global) stopCheck.emplace();
    size_t pos = 0;
    // `pos <= size` lets an empty match at the very end of the text still be found.
    while (pos <= size && search.find(pos, size, spans)) {
        if (visit(spans) && !global) return;
        if (stopCheck) stopCheck->throwIfStopped();
        // A non-empty match resumes at its end; an empty one steps one character. "x*" on "ab"
        // finds empty matches at 0, 1 and 2, and then pos becomes 3, which ends the loop.
        pos = spans[1] > spans[0] ? spans[1] : search.nextCharacter(spans[1]);
    }
}

}  // namespace

EReg::~EReg() = default;

EReg::EReg(const String& pattern, const String& options) {
    if (pattern.isNull()) throwError(String("Regexp compilation error : null pattern"));
    // A bad modifier throws before the pattern is compiled.
    uint32_t flags = compileOptions(options, global_);
    pattern_ = std::make_unique<RegexPattern>(pattern, flags);
}

bool EReg::search(const String& s, size_t start, size_t limit) {
    // A fresh Search per call, so the UTF-8 check mode never carries over from another subject.
    RegexPattern::Search search(*pattern_, s.view());
    matched_ = search.find(start, limit, last_.spans);
    // The subject is kept only after a match, so a failed search holds no reference to the text.
    last_.subject = matched_ ? s : String();
    return matched_;
}

bool EReg::match(const String& s) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    return search(requireText(s), 0, s.length());
}

bool EReg::matchSub(const String& s, int64_t pos, const Dynamic& len) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    requireText(s);
    const int64_t size = int64_t(s.length());
    // A position outside 0..size clears the last match and returns false instead of throwing.
    if (pos < 0 || pos > size) {
        matched_ = false;
        return false;
    }
    int64_t length = len.isNull() ? -1 : len.asInt64();
    // For "hello" with pos 1: len 2 gives limit 3, while len 10, a negative len or a null len
    // gives limit 5.
    size_t limit = length < 0 || length > size - pos ? size_t(size) : size_t(pos + length);
    return search(s, size_t(pos), limit);
}

const EReg::LastMatch& EReg::requireMatch() const {
    if (!matched_) throwError(String("No string matched"));
    return last_;
}

String EReg::matched(int n) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    const LastMatch& m = requireMatch();
    // Valid groups are 0 through groupCount, and spans holds a start and an end for each.
    if (n < 0 || n > pattern_->groupCount()) throwError(String("Invalid group ") + String::fromInt(n));
    return span(m.subject.view(), m.spans[2 * size_t(n)], m.spans[2 * size_t(n) + 1]);
}

String EReg::matchedLeft() {
    std::lock_guard<std::recursive_mutex> g(lock_);
    const LastMatch& m = requireMatch();
    return m.subject.substr(0, int64_t(m.spans[0]));
}

String EReg::matchedRight() {
    std::lock_guard<std::recursive_mutex> g(lock_);
    const LastMatch& m = requireMatch();
    return m.subject.substr(int64_t(m.spans[1]));
}

Ref<Anon> EReg::matchedPos() {
    std::lock_guard<std::recursive_mutex> g(lock_);
    const LastMatch& m = requireMatch();
    // Both values count bytes, not characters.
    return makeAnon(
        {{String("pos"), Dynamic(int64_t(m.spans[0]))}, {String("len"), Dynamic(int64_t(m.spans[1] - m.spans[0]))}});
}

Ref<Array> EReg::split(const String& s) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    std::string_view text = requireText(s).view();
    auto pieces = make<Array>();
    size_t pieceStart = 0;
    RegexPattern::Search search(*pattern_, text);
    forEachMatch(search, text.size(), global_, [&](const std::vector<size_t>& spans) {
        // An empty match where a piece starts, or at the very end, cuts nothing.
        if (spans[1] == pieceStart || spans[0] >= text.size()) return false;
        pieces->push(String(text.substr(pieceStart, spans[0] - pieceStart)));
        pieceStart = spans[1];
        return true;
    });
    pieces->push(String(text.substr(pieceStart)));
    return pieces;
}

void EReg::appendExpansion(StringBuilder& out, std::string_view subject, const std::vector<size_t>& spans,
                           std::string_view by) const {
    for (size_t i = 0; i < by.size(); ++i) {
        char c = by[i];
        // A dollar sign as the last character is copied as it is.
        if (c != '$' || i + 1 == by.size()) {
            out.add(c);
            continue;
        }
        char next = by[i + 1];
        if (next == '$') {
            out.add('$');
            ++i;
        } else if (next >= '1' && next <= '9' && next - '0' <= pattern_->groupCount()) {
            size_t g = size_t(next - '0');
            if (spans[2 * g] != RegexPattern::kUnset)
                out.add(subject.substr(spans[2 * g], spans[2 * g + 1] - spans[2 * g]));
            ++i;
        } else {
            out.add(c);  // not a reference: the dollar stays
        }
    }
}

String EReg::replace(const String& s, const String& by) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    std::string_view text = requireText(s).view();
    std::string_view replacement = requireText(by).view();
    StringBuilder out;
    size_t copied = 0;
    RegexPattern::Search search(*pattern_, text);
    // Without 'g', only the first match is replaced, and the text after it is copied by the last
    // line.
    forEachMatch(search, text.size(), global_, [&](const std::vector<size_t>& spans) {
        out.add(text.substr(copied, spans[0] - copied));
        appendExpansion(out, text, spans, replacement);
        copied = spans[1];
        return true;
    });
    out.add(text.substr(copied));
    return out.build();
}

String EReg::map(const String& s, const Dynamic& fn) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    std::string_view text = requireText(s).view();
    requireFunction(fn);
    StringBuilder out;
    size_t copied = 0;
    RegexPattern::Search search(*pattern_, text);
    // Made once for all calls; scripts receive this object, which is why the destructor is
    // protected.
    const Dynamic self(this);
    forEachMatch(search, text.size(), global_, [&](const std::vector<size_t>& spans) {
        out.add(text.substr(copied, spans[0] - copied));
        // The callback reads this match through matched(); it may also run other matches.
        matched_ = true;
        last_ = {s, spans};
        const Dynamic args[] = {self};
        out.add(rt::toString(callFunction(fn, Args(args))));
        // `copied` comes from the walk's own spans, so a nested match run by the callback, which
        // replaces last_, does not shift the output.
        copied = spans[1];
        return true;
    });
    out.add(text.substr(copied));
    return out.build();
}

String EReg::escape(const String& s) {
    StringBuilder out;
    for (char c : s.view()) {
        // Each listed character is prefixed with a backslash, so "a.b" becomes "a\.b".
        if (std::string_view("\\^$.|?*+()[]{}/-").find(c) != std::string_view::npos) out.add('\\');
        out.add(c);
    }
    return out.build();
}

RT_REGISTER(EReg, "EReg", [](ClassBuilder<EReg>& b) {
    // A call holds the expression's lock throughout.
    b.threadUse(rt::ThreadUse::AnyThread);
    // escape is static and reads no state, so it takes no lock.
    b.constructor<String, String>("pattern, options")
        .method<&EReg::match>("match(s)")
        .method<&EReg::matchSub>("matchSub(s, pos, len)")
        .method<&EReg::matched>("matched(n)")
        .method<&EReg::matchedLeft>("matchedLeft")
        .method<&EReg::matchedRight>("matchedRight")
        .method<&EReg::matchedPos>("matchedPos")
        .method<&EReg::split>("split(s)")
        .method<&EReg::replace>("replace(s, by)")
        .method<&EReg::map>("map(s, f)")
        .staticMethod<&EReg::escape>("escape(s)");
});

}  // namespace rt
