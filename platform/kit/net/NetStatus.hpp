#pragma once
// Sends a "netStatus" event with the info record {code, level[, description]} from the main
// thread's next poll, as connections and streams report asynchronously.
#include "kit/events/EventDispatcher.hpp"

namespace nme {

void postNetStatus(EventDispatcher& target, const char* code, const char* level, const char* description = nullptr);

}  // namespace nme
