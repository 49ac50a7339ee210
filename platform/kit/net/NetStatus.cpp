/*
 * Builds the info record of a status event now, then queues the dispatch to the main thread.
 */
#include "kit/net/NetStatus.hpp"

#include "kit/events/NetStatusEvent.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/thread/MainThread.hpp"

namespace nme {

void postNetStatus(EventDispatcher& target, const char* code, const char* level, const char* description) {
    auto info = rt::make<rt::Anon>();
    info->set("code", rt::Dynamic(rt::String(code)));
    info->set("level", rt::Dynamic(rt::String(level)));
    // Only callers that pass a description get that key in the record.
    if (description) info->set("description", rt::Dynamic(rt::String(description)));
    // The queued handler captures a reference to the target rather than the raw address.
    rt::Ref<EventDispatcher> self(&target);
    rt::MainThread::post([self, info] {
        self->dispatchEvent(rt::make<NetStatusEvent>(rt::String("netStatus"), false, false, rt::Dynamic(info)));
    });
}

}  // namespace nme
