// Script threads: child sessions on threads of their own, listed under their parent and counted
// before their thread starts. When a script ends, what it left open stays listed under the
// parent, whose end releases it; a script that left nothing open gives everything back at once.
#include "kit/text/Font.hpp"
#include "lua/LuaJIT.hpp"
#include "lua/LuaManager.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/ScriptConversion.hpp"
#include "runtime/core/Trace.hpp"

namespace kestrin::lua {

namespace {

using Guard = std::lock_guard<rt::Mutex>;

bool namesProjectFile(const rt::String& text) {
    return !text.view().empty() && (text.view()[0] == '/' || text.view()[0] == '\\');
}

// "worker.lua" is no Lua statement: it is a project path that lost its leading "/", and would
// otherwise fail on the new thread as a syntax error in a chunk named "thread".
bool namesFileWithoutSlash(const rt::String& text) {
    const std::string_view s = text.view();
    return s.size() > 4 && s.ends_with(".lua") && s.find_first_of(" \t\r\n()=;") == std::string_view::npos;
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
    // Anything else would read as no text and start a thread that runs nothing.
    if (!source.isString())
        rt::throwError(rt::String("Thread.create takes a script's path or its text, got ") + rt::describeGiven(source));
    const rt::String text = source.asString();
    const bool isPath = namesProjectFile(text);
    if (!isPath && namesFileWithoutSlash(text))
        rt::throwError(rt::String("thread script '") + text + "' not found: a project path starts with \"/\" (\"/" +
                       text + "\")");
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
            self->releaseEndedThread(child);
        });
    } catch (...) {
        threadFinished(child);
        terminateLuaInstance(child);
        throw;
    }
    if (child) joinEvents(child, thread);
    return thread;
}

void LuaManager::resetThreadCount() {
    Guard g(lock());
    runningThreadSessions()->items().clear();
    totalThreads = 0;
}

namespace {

bool isEmpty(const rt::Ref<rt::Array>& list) { return !list || list->length() == 0; }

bool usesRegisteredFont(const LuaManager& manager, const LuaSession& session) {
    if (!manager.fonts) return false;
    const rt::Dynamic self(&session);
    for (const rt::Dynamic& entry : manager.fonts->items())
        if (auto* record = entry.as<RegisteredFont>();
            record && record->luaSessions && record->luaSessions->indexOf(self) >= 0)
            return true;
    return false;
}

// What can still run Lua code of the session: its listeners and timers, its own script
// threads, and its functions held anywhere outside the VM (a message sent, a callback given).
bool canCallBack(const LuaSession& session) {
    return session.dispatchers.size() > 0 || !isEmpty(session.timers) || !isEmpty(session.threads) ||
           (session.lua && session.lua->liveCallbacks() > 0);
}

// What the session's end must still close, with or without the VM.
bool holdsResources(const LuaManager& manager, const LuaSession& session) {
    return !isEmpty(session.sockets) || !isEmpty(session.openedConnections) || !isEmpty(session.sounds) ||
           usesRegisteredFont(manager, session);
}

}  // namespace

// A program that starts a worker per task must not keep one VM per task until the run ends.
void LuaManager::releaseEndedThread(const rt::Ref<LuaSession>& child) {
    if (!child) return;
    Guard g(lock());
    if (!child->isAlive() || canCallBack(*child)) return;
    if (holdsResources(*this, *child)) {
        // The record stays listed under the parent with what is open; the VM goes.
        rt::Ref<LuaJIT> vm = std::move(child->lua);
        if (vm) {
            try {
                vm->terminate();
            } catch (...) {
                RT_TRACE(rt::Dynamic(rt::describeCurrentException()));
            }
        }
        return;
    }
    rt::Ref<LuaSession> parent = child->threadOwner.lock();
    terminateLuaInstance(child);
    if (parent && parent->threads) parent->threads->remove(rt::Dynamic(child));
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
