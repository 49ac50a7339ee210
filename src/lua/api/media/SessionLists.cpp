/*
 * Keeps a session's named arrays current. Each call looks the list up by field name on the session
 * object, and does nothing when the owner has no session or the lookup gives a null reference.
 */
#include "lua/api/media/SessionLists.hpp"

#include "runtime/core/Containers.hpp"

namespace kestrin::lua::media {
namespace {
rt::Ref<rt::Array> list(const MediaOwner& owner, const char* field) {
    // An owner without a session gets no list, so both callers then skip.
    if (owner.session.isNull()) return nullptr;
    return rt::getField(owner.session, rt::String(field)).ref<rt::Array>();
}
}  // namespace

void appendToSessionList(const MediaOwner& owner, const char* field, const rt::Dynamic& value) {
    if (auto items = list(owner, field)) items->push(value);
}

void removeFromSessionList(const MediaOwner& owner, const char* field, const rt::Dynamic& value) {
    if (auto items = list(owner, field)) items->remove(value);
}

std::shared_ptr<const std::atomic<bool>> sessionAlive(const MediaOwner&) { return nullptr; }

}  // namespace kestrin::lua::media
