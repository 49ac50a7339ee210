#pragma once
// The text of what a call throws, for tests that check error messages.
#include <string>

#include "runtime/core/Error.hpp"

template <class F>
std::string thrownText(F&& call) {
    try {
        call();
    } catch (...) {
        return rt::describeCurrentException().str();
    }
    return "<nothing thrown>";
}
