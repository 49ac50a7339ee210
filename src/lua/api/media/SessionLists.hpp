#pragma once
// The session's lists that `Lib.Media` keeps current (sounds, timers), read by name at each call.
#include <atomic>
#include <memory>

#include "lua/api/media/MediaFunctions.hpp"

namespace kestrin::lua::media {

// Appends to the session's list `field`; nothing once the session has dropped the list.
void appendToSessionList(const MediaOwner& owner, const char* field, const rt::Dynamic& value);
// Removes the first element equal to `value`.
void removeFromSessionList(const MediaOwner& owner, const char* field, const rt::Dynamic& value);
// Reads true while the session lives; null when the session gives no such flag.
std::shared_ptr<const std::atomic<bool>> sessionAlive(const MediaOwner& owner);

}  // namespace kestrin::lua::media
