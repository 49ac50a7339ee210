#pragma once
// The session's lists of what its script opened (sockets, connections), changed through the hooks
// of the objects: each change reads the list field anew, as termination may have replaced it.
#include "runtime/core/Dynamic.hpp"

namespace kestrin::lua::api {

void appendToSessionList(const rt::Dynamic& session, const char* field, const rt::Dynamic& value);
// Removes the first element that is `value`; nothing when the list lacks it or is gone.
void removeFromSessionList(const rt::Dynamic& session, const char* field, const rt::Dynamic& value);

}  // namespace kestrin::lua::api
