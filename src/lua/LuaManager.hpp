#pragma once
// Makes, runs and ends Lua sessions: one recursive lock for every session of the process, the
// owner lists of run and web sessions, the fan-out of unhandled kit errors to the sessions of the
// failing thread, the fonts scripts registered, and the shutdown that waits for script threads.
#include <atomic>
#include <functional>

#include "lua/LuaSession.hpp"
#include "runtime/thread/Deque.hpp"
#include "runtime/thread/Mutex.hpp"

namespace nme {
class DisplayObjectContainer;
class Font;
class Stage;
}  // namespace nme

namespace kestrin::lua {

// A font a script registered, with the sessions that use it.
class RegisteredFont : public rt::Object {
    RT_CLASS(RegisteredFont)
public:
    rt::Ref<nme::Font> font;
    rt::Ref<rt::Array> luaSessions = rt::makeArray();
};

class LuaManager : public rt::Object {
    RT_CLASS(LuaManager)
public:
    LuaManager();
    ~LuaManager() override;

    // ---- instance fields ----
    rt::Ref<rt::Deque> logger;  // console output queue of LogMessage records
    rt::Ref<nme::DisplayObjectContainer> currentStage;  // the run's stage proxy, or null
    rt::Ref<rt::Array> fonts;  // RegisteredFont records; guard with lock()

    // ---- statics ----
    static std::atomic<int> totalThreads;  // running script threads
    static std::atomic<bool> isLuaTerminating;  // true while dispose runs
    static rt::Ref<rt::Array> luaSessions();  // owner list of run sessions; guard with lock()
    static rt::Ref<rt::Array> luaWebSessions();  // owner list of web sessions; guard with lock()
    static rt::Mutex& lock();  // recursive; never held while Lua code runs
    static rt::Dynamic defaultUnhandledException();
    // Every live session's onUnhandledException, in creation order; guard with lock().
    static rt::Ref<rt::Array> luaInstanceUnhandledExceptions();

    // The stage whose unhandled-error handler and frames the manager uses: the kit's real stage,
    // or one a test or a headless host names (null: none, the stage steps are skipped).
    static rt::Ref<nme::Stage> realStage();
    static void setRealStage(const rt::Ref<nme::Stage>& stage);

    // ---- operations ----
    // Both take the lock (fonts are changed from several threads).
    bool isFontRegistered(const rt::Ref<nme::Font>& font);
    rt::Ref<RegisteredFont> getRegisteredFont(const rt::Ref<nme::Font>& font);
    static bool sameThread(const rt::Ref<rt::Thread>& a, const rt::Ref<rt::Thread>& b);

    // Null while the manager is terminating. `owner` is luaSessions(), luaWebSessions() or null.
    rt::Ref<LuaSession> makeLuaInstance(const rt::Ref<rt::Array>& owner, const rt::String& name, bool supportStage,
                                        const rt::Dynamic& webClient, const rt::Dynamic& logLua,
                                        const rt::Dynamic& luaExit, const rt::Dynamic& luaProject);
    // Arms the session's VM and runs the bootstrap, then `script`, on the calling thread.
    void runLuaInstance(const rt::String& script, const rt::Ref<LuaSession>& session);
    // runLuaInstance's set-up: the VM, its libraries and Lib, and the bootstrap. False when the
    // session cannot run (ended, the manager ending, or the set-up failed and was reported).
    bool armLuaInstance(const rt::Ref<LuaSession>& session);
    void webError(const rt::Ref<LuaSession>& session, int code, const rt::String& title, const rt::String& message);
    void clearLuaInstanceEvents(const rt::Ref<LuaSession>& session);
    void terminateLuaInstance(const rt::Ref<LuaSession>& session);
    void initializeTerminate();
    // Ends the run: terminates everything, waits frame by frame for script threads (bounded),
    // then calls onDone on the main thread.
    void dispose(const rt::Dynamic& onDone);
    // From any thread, never waiting on a VM: stops the VMs of the run and web sessions and of
    // the script threads still running where they run (each reports "Lua VM stopped" once), so
    // a main thread caught in a script loop comes back to the kit loop and can end the run.
    static void interruptRunningSessions();
    // Posts `endRun` to the main thread, from any thread. A main thread that has not come to it
    // after kStopScriptsAfterMs is caught in a script that does not return (a loop, or a wait
    // that nothing else ends): the VMs are then stopped where they run (interruptRunningSessions),
    // so the end of the run never waits on a script.
    static void postEndOfRun(std::function<void()> endRun);
    static constexpr int kStopScriptsAfterMs = 200;
    // True from a postEndOfRun until the main thread has come to it, and while dispose runs.
    static bool endOfRunComing();

    // `Lib.Sys.VM.Thread.create(source)`: a child session of `parent` running `source` (a script,
    // or a "/" or "\\" project path) on a thread of its own; returns that thread at once. The
    // child is listed in `parent.threads` and counted before the thread starts, so a termination
    // in between reaches it; it stays listed after its script ends, so the parent's end (or the
    // end of the run) releases what it left open. Throws "Nil path or script" for null.
    rt::Ref<rt::Thread> startScriptThread(const rt::Ref<LuaSession>& parent, const rt::Dynamic& source);
    // Lists `child` under `parent` and counts it as running (done by startScriptThread).
    void listThread(const rt::Ref<LuaSession>& parent, const rt::Ref<LuaSession>& child);
    // The thread body's end: un-counts the child and takes it out of the event machinery (it
    // stays listed in its parent's threads, which terminates it).
    void threadFinished(const rt::Ref<LuaSession>& child);
    // Sessions of script threads whose script still runs; guard with lock().
    static rt::Ref<rt::Array> runningThreadSessions();
    // No script thread counted as running any more (the end of a run, a new manager): threads
    // that outlived the wait then end without being counted down again.
    static void resetThreadCount();
    // A script thread's script has ended: with nothing left that can call into its VM the VM
    // goes at once, and with nothing open at all the whole session (see the .cpp).
    void releaseEndedThread(const rt::Ref<LuaSession>& child);

    // The error hooks, bound to a session by makeLuaInstance.
    void sessionError(const rt::Ref<LuaSession>& session, const rt::Dynamic& message,
                      const rt::Dynamic& traceback = rt::Dynamic());
    void sessionUnhandledException(const rt::Ref<LuaSession>& session, const rt::Dynamic& error,
                                   const rt::Dynamic& stack);
    // The handler put on the stage: every live session's onUnhandledException in turn.
    static void fanOutUnhandledException(const rt::Dynamic& error, const rt::Dynamic& stack);

    // A session record with its hooks, not yet known to the event machinery or its owner.
    rt::Ref<LuaSession> newSession(const rt::Ref<rt::Array>& owner, const rt::String& name, bool supportStage,
                                   const rt::Dynamic& webClient, const rt::Dynamic& logLua, const rt::Dynamic& luaExit,
                                   const rt::Dynamic& luaProject);
    // Ties the session to its thread and makes it a live session: told of new listeners, taking
    // unhandled errors of that thread, listed by its owner.
    void joinEvents(const rt::Ref<LuaSession>& session, const rt::Ref<rt::Thread>& thread);
    // The three listener hooks of a new session (function fields; the kit's slots call the same code).
    static void installListenerHooks(LuaSession& session);

    // How long dispose waits for script threads blocked in native calls before it stops their
    // sessions and lets them end on their own (milliseconds).
    static int disposeWaitLimitMs;
};

}  // namespace kestrin::lua
