/*
 * Builds the Lib.Media functions that do more than return a table entry. Each `new` function
 * converts the script's arguments by its row, constructs the kit class and, for sounds and timers,
 * records the object in the session. Exit and restart hand a code to the session's exit function,
 * while gc and getURL act on the kit alone. Functions that need the session lock the weak
 * reference at each call, so once the session is gone they construct without recording or do
 * nothing.
 */
#include "lua/api/media/MediaFunctions.hpp"

#include "kit/app/Lib.hpp"
#include "kit/net/URLRequest.hpp"
#include "kit/system/System.hpp"
#include "kit/utils/Timer.hpp"
#include "lua/api/Declaration.hpp"
#include "lua/api/media/MediaConstructors.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Trace.hpp"

namespace kestrin::lua::media {
namespace {

using Resource = LuaSession::Resource;

// The session's timers list follows the timer: the start hook lists it, the stop hook takes it
// off. The timer dies with the session: one that starts while the session ends, too late for
// its list, is stopped at once.
void trackTimer(nme::Timer& timer, const rt::Ref<LuaSession>& session) {
    rt::WeakRef<LuaSession> weak(session);
    timer.__onTimerStart = api::function(1, [weak](const api::Params& p) {
        auto s = weak.lock();
        auto t = p.instance<nme::Timer>(0);
        // A timer is stopped when it starts after the session is gone or no longer alive, or when
        // track refuses it, so no running timer is left off a session's list.
        if (t && !(s && s->isAlive() && s->track(Resource::timers, rt::Dynamic(t)))) t->stop();
        return rt::Dynamic();
    });
    timer.__onTimerStop = api::function(1, [weak](const api::Params& p) {
        auto s = weak.lock();
        if (auto t = p.instance<nme::Timer>(0); s && t) s->untrack(Resource::timers, rt::Dynamic(t));
        return rt::Dynamic();
    });
    timer.bindHooks(session->alive());
}

rt::Dynamic construct(const ConstructorRow& row, const rt::Class* cls, const MediaOwner& owner, rt::Args args) {
    // Trailing parameters left to the kit are dropped. Display.BitmapData called with (10, 20)
    // converts five entries, the last to nil because the script gave none, so the kit gets four
    // arguments.
    std::vector<rt::Dynamic> kitArgs = kitArguments(row, *cls, args);
    rt::Dynamic made = cls->construct(rt::Args(kitArgs.data(), kitArgs.size()));
    if (row.tracking == Tracking::None) return made;
    auto session = owner.session.lock();
    if (!session) return made;
    if (row.tracking == Tracking::Sound) session->track(Resource::sounds, made);
    else if (auto* timer = made.as<nme::Timer>()) trackTimer(*timer, session);
    return made;
}

// The run's exit function, when the session has one: only the run view's session does.
void callExit(const MediaOwner& owner, const rt::Dynamic& code, bool restart) {
    auto session = owner.session.lock();
    const rt::Dynamic exit = session ? session->luaExit : rt::Dynamic();
    if (exit.isNull()) return;
    const rt::Dynamic args[] = {code, rt::Dynamic(restart)};
    rt::callFunction(exit, rt::Args(args));
}

}  // namespace

rt::Ref<rt::Function> makeConstructor(const ConstructorRow& row, const rt::Class* cls, const char* kitClass,
                                      const MediaOwner& owner) {
    if (!cls) {
        const rt::String message = rt::String(kitClass) + " is not available yet";
        // The function keeps the row's arity and fails only when called, so building the table
        // does not fail on a class the kit lacks.
        return api::function(row.arity(), [message](const api::Params&) -> rt::Dynamic { api::fail(message); });
    }
    const bool keepsOwner = row.tracking != Tracking::None;
    // Only tracking rows keep the owner; the others capture an empty one and hold no manager. The
    // row is captured by reference, so it must outlive the function, as the static rows do.
    return rt::makeFunction(row.arity(), [&row, cls, owner = keepsOwner ? owner : MediaOwner{}](rt::Args args) {
        return construct(row, cls, owner, args);
    });
}

rt::Ref<rt::Function> makeSystemExit(const MediaOwner& owner) {
    return api::function(1, "(code: Int = nil)", [owner](const api::Params& p) {
        callExit(owner, p.value(0), false);
        return rt::Dynamic();
    });
}

rt::Ref<rt::Function> makeSystemRestart(const MediaOwner& owner) {
    return api::function(1, "(code: Int = nil)", [owner](const api::Params&) {
        // Restart ignores its argument and always passes code 0.
        callExit(owner, rt::Dynamic(0), true);
        return rt::Dynamic();
    });
}

rt::Ref<rt::Function> makeSystemGc() {
    return api::function(0, "()", [](const api::Params&) {
        // A failing collection is traced, never handed to the script.
        static const rt::PosInfos pos{"LuaMedia", 630, "LuaMedia", "getDeclaration"};
        try {
            nme::System::gc();
        } catch (const rt::Thrown& e) {
            rt::trace(e.value(), &pos);
        } catch (const std::exception& e) {
            rt::trace(rt::Dynamic(e.what()), &pos);
        }
        return rt::Dynamic();
    });
}

rt::Ref<rt::Function> makeSystemGetURL() {
    return api::function(2, "(request: nme.net.URLRequest, target: String = nil)", [](const api::Params& p) {
        nme::Lib::getURL(rt::Dynamic(p.instance<nme::URLRequest>(0)), p.text(1));
        return rt::Dynamic();
    });
}

}  // namespace kestrin::lua::media
