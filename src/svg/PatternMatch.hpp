#pragma once
// Matching the readers' patterns against document text: a text on which the regular expression
// engine gives up (its backtracking limit) counts as not matching, so a crafted attribute is
// skipped like any other unreadable one instead of failing the whole document.
#include "runtime/core/Error.hpp"
#include "runtime/regex/EReg.hpp"

namespace kestrin::svg {

inline bool matchesWithinLimits(rt::EReg& pattern, const rt::String& text) {
    try {
        return pattern.match(text);
    } catch (const rt::Thrown&) {
        return false;
    }
}

}  // namespace kestrin::svg
