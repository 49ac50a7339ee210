#pragma once
// The text of what a call threw, or "(nothing thrown)".
#include <string>

#include "runtime/core/Error.hpp"

template <class F>
std::string errorOf(F&& call) {
    try {
        call();
    } catch (...) {
        return rt::describeCurrentException().str();
    }
    return "(nothing thrown)";
}
