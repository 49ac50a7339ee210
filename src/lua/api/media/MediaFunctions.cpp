#include "lua/api/media/MediaFunctions.hpp"

#include "kit/app/Lib.hpp"
#include "kit/net/URLRequest.hpp"
#include "kit/system/System.hpp"
#include "kit/utils/Timer.hpp"
#include "lua/api/Declaration.hpp"
#include "lua/api/media/MediaConstructors.hpp"
#include "lua/api/media/SessionLists.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Trace.hpp"

namespace kestrin::lua::media {
namespace {

// The session's timers list follows the timer: the start hook lists it, the stop hook takes it
// off. The hooks die with the session, so a timer started later leaves the ended session alone.
void trackTimer(nme::Timer& timer, const MediaOwner& owner) {
    timer.__onTimerStart = api::function(1, [owner](const api::Params& p) {
        appendToSessionList(owner, "timers", p.instance<nme::Timer>(0));
        return rt::Dynamic();
    });
    timer.__onTimerStop = api::function(1, [owner](const api::Params& p) {
        if (auto t = p.instance<nme::Timer>(0)) removeFromSessionList(owner, "timers", rt::Dynamic(t));
        return rt::Dynamic();
    });
    timer.bindHooks(sessionAlive(owner));
}

rt::Dynamic construct(const ConstructorRow& row, const rt::Class* cls, const MediaOwner& owner, rt::Args args) {
    std::vector<rt::Dynamic> kitArgs = kitArguments(row, args);
    rt::Dynamic made = cls->construct(rt::Args(kitArgs.data(), kitArgs.size()));
    switch (row.tracking) {
    case Tracking::Sound: appendToSessionList(owner, "sounds", made); break;
    case Tracking::Timer:
        if (auto* timer = made.as<nme::Timer>()) trackTimer(*timer, owner);
        break;
    case Tracking::None: break;
    }
    return made;
}

// The run's exit function, when the session has one: only the run view's session does.
void callExit(const MediaOwner& owner, const rt::Dynamic& code, bool restart) {
    const rt::Dynamic exit = rt::getField(owner.session, rt::String("luaExit"));
    if (exit.isNull()) return;
    const rt::Dynamic args[] = {code, rt::Dynamic(restart)};
    rt::callFunction(exit, rt::Args(args));
}

}  // namespace

rt::Ref<rt::Function> makeConstructor(const ConstructorRow& row, const rt::Class* cls, const char* kitClass,
                                      const MediaOwner& owner) {
    if (!cls) {
        const rt::String message = rt::String(kitClass) + " is not available yet";
        return api::function(row.arity(), [message](const api::Params&) -> rt::Dynamic { api::fail(message); });
    }
    const bool keepsOwner = row.tracking != Tracking::None;
    return rt::makeFunction(row.arity(), [&row, cls, owner = keepsOwner ? owner : MediaOwner{}](rt::Args args) {
        return construct(row, cls, owner, args);
    });
}

rt::Ref<rt::Function> makeSystemExit(const MediaOwner& owner) {
    return api::function(1, [owner](const api::Params& p) {
        callExit(owner, p.value(0), false);
        return rt::Dynamic();
    });
}

rt::Ref<rt::Function> makeSystemRestart(const MediaOwner& owner) {
    return api::function(1, [owner](const api::Params&) {
        callExit(owner, rt::Dynamic(0), true);
        return rt::Dynamic();
    });
}

rt::Ref<rt::Function> makeSystemGc() {
    return api::function(0, [](const api::Params&) {
        try {
            nme::System::gc();
        } catch (const rt::Thrown& e) {
            static const rt::PosInfos pos{"LuaMedia", 630, "LuaMedia", "getDeclaration"};
            rt::trace(e.value(), &pos);
        }
        return rt::Dynamic();
    });
}

rt::Ref<rt::Function> makeSystemGetURL() {
    return api::function(2, [](const api::Params& p) {
        nme::Lib::getURL(rt::Dynamic(p.instance<nme::URLRequest>(0)), p.text(1));
        return rt::Dynamic();
    });
}

}  // namespace kestrin::lua::media
