// Script threads: child sessions on threads of their own, listed under their parent and counted
// before their thread starts, and kept listed after their script ends so that the parent's end
// releases what they left open.
#include "lua/LuaManager.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Trace.hpp"

namespace kestrin::lua {

namespace {

using Guard = std::lock_guard<rt::Mutex>;

bool namesProjectFile(const rt::String& text) {
    return !text.view().empty() && (text.view()[0] == '/' || text.view()[0] == '\\');
}

// The project file's text; a file that is not there fails the start rather than running as
// an empty script ("" alone could be an empty file).
rt::String projectText(const rt::Dynamic& project, const rt::String& path) {
    const rt::Dynamic arg(path);
    rt::Dynamic text = rt::callFunction(rt::getField(project, rt::String("getText")), rt::Args(&arg, 1));
    if (text.isNull() || text.asString().empty()) {
        rt::Dynamic bytes = rt::callFunction(rt::getField(project, rt::String("getBytes")), rt::Args(&arg, 1));
        if (bytes.isNull()) rt::throwError(rt::String("thread script '") + path + "' not found");
        return rt::String("");
    }
    return text.asString();
}

}  // namespace

rt::Ref<rt::Array> LuaManager::runningThreadSessions() {
    static rt::Ref<rt::Array> list = rt::makeArray();
    return list;
}

rt::Ref<rt::Thread> LuaManager::startScriptThread(const rt::Ref<LuaSession>& parent, const rt::Dynamic& source) {
    if (source.isNull()) rt::throwError(rt::String("Nil path or script"));
    const rt::String text = source.asString();
    const bool isPath = namesProjectFile(text);
    const rt::String script = isPath && parent ? projectText(parent->luaProject, text) : text;
    const rt::String name = isPath ? text : rt::String("thread");

    rt::Ref<LuaManager> self(this);
    // Held until the child is listed and tied to its thread: the body's first step waits for it.
    Guard g(lock());
    rt::Ref<LuaSession> child;
    if (parent && parent->isAlive() && !isLuaTerminating) {
        child = newSession(nullptr, name, false, rt::Dynamic(), parent->logLua, rt::Dynamic(), parent->luaProject);
        listThread(parent, child);
    }
    rt::Ref<rt::Thread> thread;
    try {
        thread = rt::Thread::start([self, child, script] {
            if (!child) return;
            try {
                self->runLuaInstance(script, child);
            } catch (...) {
                RT_TRACE(rt::Dynamic(rt::describeCurrentException()));
            }
            self->threadFinished(child);
        });
    } catch (...) {
        threadFinished(child);
        terminateLuaInstance(child);
        throw;
    }
    if (child) joinEvents(child, thread);
    return thread;
}

void LuaManager::listThread(const rt::Ref<LuaSession>& parent, const rt::Ref<LuaSession>& child) {
    if (!child) return;
    Guard g(lock());
    child->setThreadOwner(parent);
    if (parent && parent->threads) parent->threads->push(rt::Dynamic(child));
    runningThreadSessions()->push(rt::Dynamic(child));
    ++totalThreads;
}

void LuaManager::threadFinished(const rt::Ref<LuaSession>& child) {
    if (!child) return;
    Guard g(lock());
    if (runningThreadSessions()->remove(rt::Dynamic(child))) --totalThreads;
    // The thread is gone: nothing added or failing there is the child's any more.
    nme::EventDispatcher::removeInstance(rt::Dynamic(child));
    luaInstanceUnhandledExceptions()->remove(child->onUnhandledException);
}

}  // namespace kestrin::lua
