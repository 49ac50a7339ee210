#pragma once
// Regular expressions with the options "g" (global: replace, split and map act on every match),
// "i", "m", "s" and "u" (accepted, UTF-8 is always on). Positions count bytes.
#include <memory>
#include <mutex>
#include <vector>

#include "runtime/core/Class.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/regex/RegexPattern.hpp"

namespace rt {

class EReg : public Object {
    RT_CLASS(EReg)
public:
    // Fails with "Regexp unknown modifier : " + the letter, or "Regexp compilation error : " + why.
    EReg(const String& pattern, const String& options);

    bool match(const String& s);
    // Searches s from `pos`, with the match ending by pos + len (a null or negative len: the end).
    bool matchSub(const String& s, int64_t pos, const Dynamic& len);
    // Group n of the last match: null when it took no part, "" when it matched nothing.
    String matched(int n);
    String matchedLeft();
    String matchedRight();
    Ref<Anon> matchedPos();  // { pos, len } of the whole match

    Ref<Array> split(const String& s);
    // "$1".."$9" insert groups, "$$" a dollar sign.
    String replace(const String& s, const String& by);
    // Each match is replaced by the text form of fn(this), called while matched() reads it.
    String map(const String& s, const Dynamic& fn);

    static String escape(const String& s);

protected:
    // Only `make` builds one: `map` hands `this` to scripts, which would free an object on the stack.
    ~EReg() override;

private:
    struct LastMatch {
        String subject;
        std::vector<size_t> spans;
    };
    bool search(const String& s, size_t start, size_t limit);
    const LastMatch& requireMatch() const;
    void appendExpansion(StringBuilder& out, std::string_view subject, const std::vector<size_t>& spans,
                         std::string_view by) const;

    std::recursive_mutex lock_;  // one call at a time; map's callback may call back in
    std::unique_ptr<RegexPattern> pattern_;
    bool global_ = false;
    bool matched_ = false;
    LastMatch last_;
};

}  // namespace rt
