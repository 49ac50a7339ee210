/*
 * Appends to, or removes from, an Array field of a session, looked up by name at each call. A
 * field that is missing or not an Array makes both calls do nothing.
 */
#include "lua/api/SessionLists.hpp"

#include "runtime/core/Class.hpp"
#include "runtime/core/Containers.hpp"

namespace kestrin::lua::api {

void appendToSessionList(const rt::Dynamic& session, const char* field, const rt::Dynamic& value) {
    if (auto* list = rt::getField(session, field).as<rt::Array>()) list->push(value);
}

void removeFromSessionList(const rt::Dynamic& session, const char* field, const rt::Dynamic& value) {
    auto* list = rt::getField(session, field).as<rt::Array>();
    if (!list) return;
    auto& items = list->items();
    for (auto it = items.begin(); it != items.end(); ++it)
        if (it->asObject() == value.asObject()) {
            items.erase(it);
            return;
        }
}

}  // namespace kestrin::lua::api
