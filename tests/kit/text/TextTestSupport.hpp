#pragma once
// What the text tests share: event listeners from plain lambdas.
#include <functional>

#include "kit/events/Event.hpp"
#include "runtime/core/Function.hpp"

namespace texttest {

inline rt::Dynamic listener(std::function<void(nme::Event&)> fn) {
    return rt::Dynamic(rt::make<rt::NativeFunction>(1, [fn](rt::Args a) {
        fn(*a[0].as<nme::Event>());
        return rt::Dynamic();
    }));
}

}  // namespace texttest
