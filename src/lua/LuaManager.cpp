/*
 * Holds the process-wide state of Lua sessions and the steps that make, arm and fail them.
 * makeLuaInstance has newSession build a record whose error and listener hooks hold it weakly.
 * joinEvents then ties it to the calling thread, adds its unhandled-exception hook to the fan-out
 * list, installs the fan-out on the real stage and lists it with its owner. runLuaInstance arms a
 * VM and runs the script. A failure in set-up or script goes through sessionError, which clears
 * the session's events, logs the message and answers a web client with 500. The lock, the session
 * lists and the font records are shared by every session's thread.
 */
#include "lua/LuaManager.hpp"

#include "kit/app/Lib.hpp"
#include "kit/display/Stage.hpp"
#include "kit/text/Font.hpp"
#include "lua/DefaultLuaVars.hpp"
#include "lua/ErrorHints.hpp"
#include "lua/LuaJIT.hpp"
#include "net/WebServerClient.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Reflect.hpp"

namespace kestrin::lua {

namespace {

using Guard = std::lock_guard<rt::Mutex>;

// A mutex of its own, apart from lock(), so realStage can be read without taking the session lock.
std::mutex stageSlotLock;
rt::Ref<nme::Stage> stageOverride;
// Kept apart from stageOverride so a null override counts: after setRealStage(nullptr), realStage
// returns null rather than the kit's stage.
bool hasStageOverride = false;
// The stage's handler as the newest manager found it, before any joinEvents replaced it with the
// fan-out; read and written under lock().
rt::Dynamic savedUnhandledException;

// Calls the log function with (message, level); a null log drops the message.
void callLog(const rt::Dynamic& log, const rt::Dynamic& message, int level) {
    if (log.isNull()) return;
    const rt::Dynamic args[] = {message, rt::Dynamic(level)};
    rt::callFunction(log, rt::Args(args));
}

// Made once, so every joinEvents puts the same function object on the stage.
rt::Dynamic fanOutFunction() {
    static const rt::Dynamic fn(rt::makeFunction(2, [](rt::Args args) -> rt::Dynamic {
        LuaManager::fanOutUnhandledException(rt::arg(args, 0), rt::arg(args, 1));
        return rt::Dynamic();
    }));
    return fn;
}

}  // namespace

std::atomic<int> LuaManager::totalThreads{0};
std::atomic<bool> LuaManager::isLuaTerminating{false};
// Five seconds.
int LuaManager::disposeWaitLimitMs = 5000;

// Never destroyed: a script thread that outlived the run's wait may still take it while the
// process exits.
rt::Mutex& LuaManager::lock() {
    static rt::Mutex* mutex = rt::make<rt::Mutex>().detach();
    return *mutex;
}

// The lists are never destroyed either: a page server's worker that is still letting its last
// page's session go may reach them while the process exits.
rt::Ref<rt::Array> LuaManager::luaSessions() {
    static auto* list = new rt::Ref<rt::Array>(rt::makeArray());
    return *list;
}

rt::Ref<rt::Array> LuaManager::luaWebSessions() {
    static auto* list = new rt::Ref<rt::Array>(rt::makeArray());
    return *list;
}

rt::Ref<rt::Array> LuaManager::luaInstanceUnhandledExceptions() {
    static auto* list = new rt::Ref<rt::Array>(rt::makeArray());
    return *list;
}

rt::Dynamic LuaManager::defaultUnhandledException() {
    Guard g(lock());
    return savedUnhandledException;
}

// An override set by setRealStage wins even when it is null; otherwise the kit's stage is used.
// The slot lock is let go before the kit is asked.
rt::Ref<nme::Stage> LuaManager::realStage() {
    {
        std::lock_guard<std::mutex> g(stageSlotLock);
        if (hasStageOverride) return stageOverride;
    }
    return nme::Lib::get_stage();
}

void LuaManager::setRealStage(const rt::Ref<nme::Stage>& stage) {
    std::lock_guard<std::mutex> g(stageSlotLock);
    stageOverride = stage;
    hasStageOverride = true;
}

// Saves the stage's unhandled-exception handler before any of this manager's sessions join.
// resetThreadCount then drops running-thread sessions and the count left by an earlier manager.
LuaManager::LuaManager() : fonts(rt::makeArray()) {
    rt::Ref<nme::Stage> stage = realStage();
    {
        Guard g(lock());
        savedUnhandledException = stage ? stage->get_onUnhandledException() : rt::Dynamic();
    }
    logger = rt::make<rt::Deque>();
    resetThreadCount();
}

LuaManager::~LuaManager() = default;

// A null thread on either side never matches, so a session not yet tied to a thread matches no
// thread.
bool LuaManager::sameThread(const rt::Ref<rt::Thread>& a, const rt::Ref<rt::Thread>& b) {
    // One Thread object stands for one native thread for as long as it runs.
    return a && b && a.get() == b.get();
}

namespace {

// Two distinct Font objects with the same name and an equal style count as one font.
bool sameFont(const nme::Font& a, const nme::Font& b) {
    return a.get_fontName() == b.get_fontName() && rt::equals(a.get_fontStyle(), b.get_fontStyle());
}

}  // namespace

// Searches fonts linearly under the lock and returns the first record whose font matches by name
// and style. Entries that are not RegisteredFont records are passed over; a null font or no match
// gives null.
rt::Ref<RegisteredFont> LuaManager::getRegisteredFont(const rt::Ref<nme::Font>& font) {
    if (!font) return nullptr;
    Guard g(lock());
    for (auto& entry : fonts->items())
        if (auto* record = entry.as<RegisteredFont>())
            if (record->font && sameFont(*record->font, *font)) return rt::Ref<RegisteredFont>(record);
    return nullptr;
}

bool LuaManager::isFontRegistered(const rt::Ref<nme::Font>& font) { return getRegisteredFont(font) != nullptr; }

// The lock is recursive: newSession and joinEvents take it again inside this hold, so making and
// joining happen in one hold. The calling thread becomes the session's thread.
rt::Ref<LuaSession> LuaManager::makeLuaInstance(const rt::Ref<rt::Array>& owner, const rt::String& name,
                                                bool supportStage, const rt::Dynamic& webClient,
                                                const rt::Dynamic& logLua, const rt::Dynamic& luaExit,
                                                const rt::Dynamic& luaProject) {
    if (isLuaTerminating) return nullptr;
    Guard g(lock());
    auto session = newSession(owner, name, supportStage, webClient, logLua, luaExit, luaProject);
    joinEvents(session, rt::Thread::current());
    return session;
}

rt::Ref<LuaSession> LuaManager::newSession(const rt::Ref<rt::Array>& owner, const rt::String& name, bool supportStage,
                                           const rt::Dynamic& webClient, const rt::Dynamic& logLua,
                                           const rt::Dynamic& luaExit, const rt::Dynamic& luaProject) {
    Guard g(lock());
    auto session = rt::make<LuaSession>();
    session->manager_ = rt::Ref<LuaManager>(this);
    session->owner = owner;
    session->name = name;
    session->supportStage = supportStage;
    session->webClient = webClient;
    session->logLua = logLua;
    session->luaExit = luaExit;
    session->luaProject = luaProject;
    session->timers = rt::makeArray();
    session->sounds = rt::makeArray();
    session->sockets = rt::makeArray();
    session->openedConnections = rt::makeArray();
    session->threads = rt::makeArray();

    // Weak, so the hooks stored on the session do not keep it alive; a hook called after the
    // session has gone does nothing.
    rt::WeakRef<LuaSession> weak(session);
    session->onError = rt::Dynamic(rt::makeFunction(1, [weak](rt::Args args) -> rt::Dynamic {
        if (auto s = weak.lock()) s->manager()->sessionError(s, rt::arg(args, 0), rt::arg(args, 1));
        return rt::Dynamic();
    }));
    session->onUnhandledException = rt::Dynamic(rt::makeFunction(2, [weak](rt::Args args) -> rt::Dynamic {
        if (auto s = weak.lock()) s->manager()->sessionUnhandledException(s, rt::arg(args, 0), rt::arg(args, 1));
        return rt::Dynamic();
    }));
    installListenerHooks(*session);
    return session;
}

// Every call puts the fan-out on the stage again, replacing whatever handler it has; the original
// is the one the constructor saved. addInstance lets the kit's slots be called with this session.
void LuaManager::joinEvents(const rt::Ref<LuaSession>& session, const rt::Ref<rt::Thread>& thread) {
    Guard g(lock());
    session->thread = thread;
    luaInstanceUnhandledExceptions()->push(session->onUnhandledException);
    if (rt::Ref<nme::Stage> stage = realStage()) stage->set_onUnhandledException(fanOutFunction());
    nme::EventDispatcher::addInstance(rt::Dynamic(session));
    if (session->owner) session->owner->push(rt::Dynamic(session));
}

// The script runs only when arming succeeded and the session still holds a VM.
void LuaManager::runLuaInstance(const rt::String& script, const rt::Ref<LuaSession>& session) {
    if (armLuaInstance(session) && session->lua) session->lua->execute(script, session->name);
}

// Nothing is done for a null or ended session or while the manager terminates. A VM that fails to
// build is terminated and reported through sessionError.
bool LuaManager::armLuaInstance(const rt::Ref<LuaSession>& session) {
    if (isLuaTerminating || !session || !session->isAlive()) return false;
    rt::Ref<LuaJIT> vm;
    try {
        // Set up before the session knows it, outside the lock, which other sessions' threads
        // take meanwhile: nothing can stop a VM that no session shows yet.
        vm = rt::make<LuaJIT>(session->onError);
        // The same names for every session; never changed once made.
        static const rt::Ref<rt::Array> libraries = DefaultLuaVars::standardLibraries();
        vm->loadLibs(libraries);
        vm->setVars(DefaultLuaVars::getLazyNME(*this, *session));
    } catch (...) {
        // A VM or a table that cannot be made: the session reports it as it reports a script
        // error, and no Lua code runs.
        if (vm) vm->terminate();
        sessionError(session, rt::Dynamic(rt::describeCurrentException()));
        return false;
    }
    // The VM is published only if the session is still alive under the lock; otherwise it is
    // terminated here, since nothing else would reach it.
    bool published = false;
    {
        Guard g(lock());
        // Ended before it ran: a VM now would never be stopped.
        published = session->isAlive();
        if (published) session->lua = vm;
    }
    if (!published) {
        vm->terminate();
        return false;
    }
    // The bootstrap is skipped once shutdown has begun. The result after it is false when shutdown
    // began during the bootstrap, which keeps runLuaInstance from running the script.
    if (isLuaTerminating) return false;
    vm->execute(DefaultLuaVars::bootstrapChunk(), rt::String("system"));
    return !isLuaTerminating;
}

void LuaManager::sessionError(const rt::Ref<LuaSession>& session, const rt::Dynamic& message,
                              const rt::Dynamic& traceback) {
    // Events are cleared first, so the failed session takes no further listeners' events or
    // unhandled errors while it reports.
    clearLuaInstanceEvents(session);
    // A page's failure is its 500 answer; every other one tells the run it went wrong.
    if (!session->webClient.as<net::WebServerClient>()) nme::Lib::noteFailure();
    const rt::Dynamic log = session->output();
    // The hinted text is what both the log and a web client's 500 answer receive.
    const rt::String text = withErrorHint(rt::toString(message));
    callLog(log, rt::Dynamic(text), 1);
    // Where it happened, to the output only: the page's answer keeps the message alone.
    if (!traceback.isNull()) callLog(log, traceback, 1);
    webError(session, 500, rt::String("Lua exception"), text);
}

void LuaManager::sessionUnhandledException(const rt::Ref<LuaSession>& session, const rt::Dynamic& error,
                                           const rt::Dynamic&) {
    // The fan-out calls every live session's hook for an error raised on any thread. Only the
    // session whose thread is the calling one reports it and ends its events; a session with no
    // thread takes none.
    if (!session->thread || !sameThread(session->thread, rt::Thread::current())) return;
    callLog(session->output(), rt::Dynamic("========= Unhandled Exception - Terminated ========="), 1);
    // The stack argument is not used; only the error's text is reported.
    sessionError(session, rt::Dynamic(rt::toString(error)));
}

// The hooks run after the lock is let go, so the logging their sessionError does is never done
// with the lock held.
void LuaManager::fanOutUnhandledException(const rt::Dynamic& error, const rt::Dynamic& stack) {
    const rt::Dynamic args[] = {error, stack};
    // The sessions live when the error arrived: each one that takes it leaves the list, which
    // must not make the next one miss it.
    std::vector<rt::Dynamic> hooks;
    {
        Guard g(lock());
        hooks = luaInstanceUnhandledExceptions()->items();
    }
    for (const rt::Dynamic& fn : hooks) rt::callFunction(fn, rt::Args(args));
}

// Only a session whose webClient is a WebServerClient gets the error; a null session or any other
// client is ignored.
void LuaManager::webError(const rt::Ref<LuaSession>& session, int code, const rt::String& title,
                          const rt::String& message) {
    if (!session) return;
    if (auto* client = session->webClient.as<net::WebServerClient>()) client->setError(code, title, message);
}

// Exposes both RegisteredFont fields by name to the reflection layer.
RT_REGISTER(RegisteredFont, "RegisteredFont", [](rt::ClassBuilder<RegisteredFont>& b) {
    b.field<&RegisteredFont::font>("font").field<&RegisteredFont::luaSessions>("luaSessions");
});

// Registers the constructor, fields and methods by name. The static getters read the atomics with
// load() and hand back the shared lists themselves.
RT_REGISTER(LuaManager, "LuaManager", [](rt::ClassBuilder<LuaManager>& b) {
    b.constructor<>()
        .field<&LuaManager::logger>("logger")
        .field<&LuaManager::currentStage>("currentStage")
        .field<&LuaManager::fonts>("fonts")
        .method<&LuaManager::isFontRegistered>("isFontRegistered")
        .method<&LuaManager::getRegisteredFont>("getRegisteredFont")
        .method<&LuaManager::makeLuaInstance>("makeLuaInstance")
        .method<&LuaManager::runLuaInstance>("runLuaInstance")
        .method<&LuaManager::webError>("webError")
        .method<&LuaManager::clearLuaInstanceEvents>("clearLuaInstanceEvents")
        .method<&LuaManager::terminateLuaInstance>("terminateLuaInstance")
        .method<&LuaManager::initializeTerminate>("initializeTerminate")
        .method<&LuaManager::dispose>("dispose")
        .staticMethod<&LuaManager::sameThread>("sameThread")
        .staticMethod("get_totalThreads", 0,
                      [](rt::Args) -> rt::Dynamic { return rt::Dynamic(LuaManager::totalThreads.load()); })
        .staticMethod("get_isLuaTerminating", 0,
                      [](rt::Args) -> rt::Dynamic { return rt::Dynamic(LuaManager::isLuaTerminating.load()); })
        .staticMethod("get_luaSessions", 0,
                      [](rt::Args) -> rt::Dynamic { return rt::Dynamic(LuaManager::luaSessions()); })
        .staticMethod("get_luaWebSessions", 0,
                      [](rt::Args) -> rt::Dynamic { return rt::Dynamic(LuaManager::luaWebSessions()); })
        .staticMethod("get_defaultUnhandledException", 0,
                      [](rt::Args) -> rt::Dynamic { return LuaManager::defaultUnhandledException(); })
        .staticMethod("get_luaInstanceUnhandledExceptions", 0, [](rt::Args) -> rt::Dynamic {
            return rt::Dynamic(LuaManager::luaInstanceUnhandledExceptions());
        });
});

}  // namespace kestrin::lua
