/*
 * Starts a child Lua session on its own thread and blocks the caller until that child is made and
 * listed under its parent, or refused. create turns the source into script text and starts the
 * thread. On that thread runChild builds the session through the manager, lists it, signals the
 * shared Listing, runs the script and finally reports the thread finished. The Listing's flag and
 * condition variable are the only hand-off between the two threads.
 */
#include "lua/api/LuaScriptThreads.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>

#include "lua/LuaManager.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Trace.hpp"
#include "runtime/thread/Thread.hpp"

namespace kestrin::lua {

namespace {

// The parent waits on it until the child is listed (or refused), then lets the child run.
struct Listing {
    std::mutex lock;
    std::condition_variable condition;
    bool done = false;

    void finish() {
        std::lock_guard<std::mutex> g(lock);
        done = true;
        condition.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> g(lock);
        // The predicate on `done` covers both a finish that came before this wait and spurious
        // wakeups.
        condition.wait(g, [this] { return done; });
    }
};

void runChild(const rt::Ref<LuaManager>& manager, const rt::Ref<LuaSession>& parent, const rt::String& name,
              const rt::String& script, const rt::Dynamic& logLua, const rt::Dynamic& project, Listing& listing) {
    rt::Ref<LuaSession> child;
    try {
        child = manager->makeLuaInstance(nullptr, name, false, rt::Dynamic(), logLua, rt::Dynamic(), project);
        if (child) manager->listThread(parent, child);
    } catch (...) {
        // A failure to make or list the child is treated like a refused child: nothing runs, but
        // the parent is still released below.
        child = nullptr;
    }
    listing.finish();  // `listing` belongs to the parent from here on
    if (!child) return;  // a shutdown is running
    try {
        manager->runLuaInstance(script, child);
    } catch (...) {
        static const rt::PosInfos where{"LuaSys", 36, "LuaSys", "getDeclaration"};
        rt::trace(rt::Dynamic(rt::describeCurrentException()), &where);
    }
    // Still listed in the parent's threads: the parent's termination (or the shutdown) ends it.
    manager->threadFinished(child);
}

}  // namespace

rt::Dynamic LuaScriptThreads::create(LuaSession& parent, const rt::String& source) {
    if (source.isNull()) rt::throwError("Nil path or script");
    rt::Ref<LuaManager> manager(parent.manager());
    if (!manager) rt::throwError("No session manager");
    // An empty source counts as a script, not a path.
    const bool isPath = !source.empty() && (source[0] == '/' || source[0] == '\\');
    rt::String script = source, name("thread");
    if (isPath) {
        const rt::Dynamic path(source);
        rt::Dynamic text = rt::callMethod(parent.luaProject, "getText", rt::Args(&path, 1));
        // An unreadable project file runs as an empty script.
        script = text.isNull() ? rt::String("") : rt::toString(text);
        name = source;
    }
    auto listing = std::make_shared<Listing>();
    rt::Ref<LuaSession> parentRef(&parent);
    const rt::Dynamic logLua = parent.logLua, project = parent.luaProject;
    rt::Ref<rt::Thread> thread = rt::Thread::start([=] { runChild(manager, parentRef, name, script, logLua, project, *listing); });
    // Returns only after runChild has called finish, so the thread is handed back even when the
    // child was refused.
    listing->wait();
    return rt::Dynamic(thread);
}

}  // namespace kestrin::lua
