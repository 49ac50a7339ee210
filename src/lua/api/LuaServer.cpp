/*
 * Builds the WebServer table: start launches a page server on a new thread, and isStarted and stop
 * query and stop a server by host and port. isStarted and stop read no session and are shared by
 * every table made from the one static template. start is the only per-session field and is made
 * by startOf. Its completion callback is wrapped by deliverToSession, which routes the worker's
 * call by the thread start ran on. The same template serves both the whole table and single fields
 * by index at registration.
 */
#include "lua/api/LuaServer.hpp"

#include <vector>

#include "lua/LuaManager.hpp"
#include "lua/api/ApiRegistration.hpp"
#include "lua/api/Declaration.hpp"
#include "net/WebServer.hpp"
#include "runtime/thread/MainThread.hpp"
#include "runtime/thread/Thread.hpp"

namespace kestrin::lua {

using api::Params;

namespace {
// The port argument: nil stays nil, so start, isStarted and stop all read it as the server's
// default port (2000).
rt::Dynamic portOf(const Params& p) { return p.isNil(1) ? rt::Dynamic() : rt::Dynamic(p.integer(1)); }
}  // namespace

rt::Dynamic LuaServer::deliverToSession(LuaSession& session, const rt::Dynamic& callback, bool onMainThread) {
    if (callback.isNull()) return rt::Dynamic();
    rt::WeakRef<LuaSession> owner(&session);
    // The wrapper takes three arguments and always returns nil; the callback's own result is
    // discarded.
    return api::function(3, [owner, callback, onMainThread](const Params& p) {
        auto call = [owner, callback](const std::vector<rt::Dynamic>& args) {
            rt::Ref<LuaSession> s = owner.lock();
            // Checked when the call runs, not when it is posted: a session that ends while the job
            // waits in the queue gets no call.
            if (!s || !s->isAlive()) return;
            rt::callFunction(callback, rt::Args(args.data(), args.size()));
        };
        // The arguments are copied out of the parameters so they outlive this call when the job
        // runs later on the main thread.
        std::vector<rt::Dynamic> args{p.value(0), p.value(1), p.value(2)};
        if (onMainThread) rt::MainThread::post([call, args] { call(args); });
        else call(args);
        return rt::Dynamic();
    });
}

namespace {

// Only start reads the session.
const api::TableTemplate& serverTemplate() {
    // Built once on first use; every later call returns the same template.
    static const api::TableTemplate table([](api::TableTemplate& t) {
        t.own("start")
            .shared("isStarted",
                    rt::Dynamic(api::function(
                        2, "(host: String, port: Int = nil): Bool",
                        [](const Params& p) { return rt::Dynamic(net::WebServer::isStarted(p.text(0), portOf(p))); })))
            .shared("stop", rt::Dynamic(api::function(2, "(host: String, port: Int = nil)", [](const Params& p) {
                        net::WebServer::stop(p.text(0), portOf(p));
                        return rt::Dynamic();
                    })));
    });
    return table;
}

rt::Dynamic startOf(LuaManager& manager, LuaSession& session) {
    rt::WeakRef<LuaSession> owner(&session);
    rt::WeakRef<LuaManager> managerRef(&manager);
    return rt::Dynamic(api::function(
        4, "(host: String, port: Int = nil, root: String, onProcessRequestComplete: Function = nil)",
        [owner, managerRef](const Params& p) {
            const rt::String host = p.text(0), root = p.text(2);
            // nil leaves the server's own default (2000), which isStarted and stop read alike.
            const rt::Dynamic port = portOf(p);
            rt::Ref<LuaSession> s = owner.lock();
            rt::Dynamic onComplete =
                s ? LuaServer::deliverToSession(*s, p.value(3), rt::MainThread::isMainThread()) : rt::Dynamic();
            // Null when the manager is already gone.
            rt::Dynamic manager(managerRef.lock());
            rt::Thread::start([host, port, root, manager, onComplete] {
                net::WebServer::run(host, port, root, manager, onComplete);
            });
            // Returns at once; whether the server came up shows only through isStarted.
            return rt::Dynamic();
        }));
}

}  // namespace

rt::Ref<rt::Anon> LuaServer::getDeclaration(LuaManager& manager, LuaSession& session) {
    return serverTemplate().make([&](std::string_view) { return startOf(manager, session); });
}

namespace {
[[maybe_unused]] const bool registered =
    (registerApiTable(
         "WebServer",
         [](LuaManager& manager, LuaSession& session) {
             return rt::Dynamic(LuaServer::getDeclaration(manager, session));
         },
         ApiTableFields{[](LuaSession&) -> const rt::Ref<rt::AnonShape>& { return serverTemplate().shape(); },
                        [](LuaManager& manager, LuaSession& session, size_t index) {
                            // The own field start is made by startOf here, just as it is for the
                            // whole table.
                            return serverTemplate().field(index,
                                                          [&](std::string_view) { return startOf(manager, session); });
                        }}),
     true);
}  // namespace

}  // namespace kestrin::lua
