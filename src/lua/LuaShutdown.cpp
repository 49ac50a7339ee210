// The end of a run: every web and run session, then the process-wide services a script may have
// started, and the frame-by-frame wait for script threads, bounded so the process can always exit.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "kit/display/DisplayObjectContainer.hpp"
#include "kit/display/Stage.hpp"
#include "kit/media/SoundMixer.hpp"
#include "kit/video/NetStream.hpp"
#include "lua/LuaJIT.hpp"
#include "lua/LuaManager.hpp"
#include "lua/resources/LuaView3D.hpp"
#include "net/Http.hpp"
#include "net/URLLoader.hpp"
#include "net/WebServer.hpp"
#include "runtime/core/Blocking.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/StaticValue.hpp"
#include "runtime/core/Trace.hpp"
#include "runtime/core/Type.hpp"
#include "runtime/thread/MainThread.hpp"

namespace kestrin::lua {

namespace {

using Guard = std::lock_guard<rt::Mutex>;

template <class Step>
void guarded(Step step) {
    try {
        step();
    } catch (...) {
        RT_TRACE(rt::Dynamic(rt::describeCurrentException()));
    }
}

rt::Ref<LuaSession> firstOf(const rt::Ref<rt::Array>& list) {
    Guard g(LuaManager::lock());
    return list->length() ? list->get(0).ref<LuaSession>() : nullptr;
}

void terminateAll(LuaManager& manager, const rt::Ref<rt::Array>& list) {
    while (rt::Ref<LuaSession> session = firstOf(list)) {
        manager.terminateLuaInstance(session);
        Guard g(LuaManager::lock());
        list->remove(rt::Dynamic(session));  // a session listed under another owner must not loop
    }
}

// Calls a static of a class that may not be in this build (the camera, the web view).
void callStaticIfPresent(const char* className, const char* method) {
    if (rt::Class* c = rt::Type::resolveClass(rt::String(className)))
        if (c->hasField(rt::String(method))) rt::callMethod(rt::Dynamic(c), rt::String(method), {});
}

void clearStaticIfPresent(const char* className, const char* field) {
    if (rt::Class* c = rt::Type::resolveClass(rt::String(className)))
        if (c->hasField(rt::String(field))) rt::setField(rt::Dynamic(c), rt::String(field), rt::Dynamic());
}

void releaseStageLayers(nme::Stage& stage) {
    if (stage.stageVideos)
        for (const rt::Dynamic& video : std::vector<rt::Dynamic>(stage.stageVideos->items()))
            guarded([&] {
                if (video.isObject() && video.asObject()->hasField(rt::String("nmeDestroy")))
                    rt::callMethod(video, rt::String("nmeDestroy"), {});
            });
    if (stage.stage3Ds)
        for (const rt::Dynamic& layer : std::vector<rt::Dynamic>(stage.stage3Ds->items()))
            guarded([&] {
                rt::Dynamic context = layer.isObject() ? rt::getField(layer, rt::String("context3D")) : rt::Dynamic();
                if (context.isNull()) return;
                // The context owns its GL state: switching its depth test off is what leaves the
                // display list drawing without one.
                const rt::Dynamic depthOff[] = {rt::Dynamic(false), rt::Dynamic(rt::String("always"))};
                rt::callMethod(context, rt::String("setDepthTest"), rt::Args(depthOff, 2));
                const rt::Dynamic none(3);
                rt::callMethod(context, rt::String("setCulling"), rt::Args(&none, 1));
                rt::callMethod(context, rt::String("dispose"), {});
                rt::setField(layer, rt::String("context3D"), rt::Dynamic());
            });
}

}  // namespace

void LuaManager::initializeTerminate() {
    rt::Ref<LuaManager> self(this);
    if (rt::MainThread::postUnlessMainThread([self] { self->initializeTerminate(); })) return;
    {
        Guard g(lock());
        luaInstanceUnhandledExceptions()->items().clear();
    }
    terminateAll(*this, luaWebSessions());
    terminateAll(*this, luaSessions());
    net::WebServer::stopAll();
    net::URLLoader::closeAll();
    nme::SoundMixer::stopAll();
    nme::NetStream::closeAll();
    callStaticIfPresent("nme.media.Camera", "destroyAll");
    while (rt::Ref<LuaView3D> view = LuaView3D::takeLast()) guarded([&] { view->dispose(); });
    if (rt::Ref<nme::Stage> stage = realStage()) releaseStageLayers(*stage);
    rt::setStaticValue(net::Http::PROXY, rt::Dynamic());
    clearStaticIfPresent("WebView", "onClose");
    clearStaticIfPresent("WebView", "onURLChanging");
    if (rt::Ref<nme::DisplayObjectContainer> proxy = currentStage) {
        if (proxy->hasField(rt::String("graphics")))
            guarded([&] {
                rt::Dynamic graphics = rt::getField(rt::Dynamic(proxy), rt::String("graphics"));
                if (!graphics.isNull()) rt::callMethod(graphics, rt::String("clear"), {});
            });
        proxy->removeChildren();
        currentStage = nullptr;
    }
}

namespace {

// The frame-by-frame wait of dispose: one frame after the first one that finds no script thread
// running (or after the limit, once the blocked threads' sessions were stopped) the run ends.
class DisposeWait {
public:
    DisposeWait(rt::Dynamic onDone) : onDone_(std::move(onDone)), started_(std::chrono::steady_clock::now()) {}

    // True once the run is over.
    bool frame() {
        if (!threadsDone_) {
            if (LuaManager::totalThreads > 0 && !timedOut()) return false;
            if (LuaManager::totalThreads > 0) stopBlockedThreads();
            threadsDone_ = true;
            return false;
        }
        LuaManager::isLuaTerminating = false;
        LuaManager::resetThreadCount();
        if (rt::Ref<nme::Stage> stage = LuaManager::realStage())
            stage->set_onUnhandledException(LuaManager::defaultUnhandledException());
        if (!onDone_.isNull()) rt::callFunction(onDone_, {});
        return true;
    }

private:
    bool timedOut() const {
        auto waited = std::chrono::steady_clock::now() - started_;
        return waited >= std::chrono::milliseconds(LuaManager::disposeWaitLimitMs);
    }

    // A thread blocked in a native call never returns to its VM: stop the VM so it ends when it
    // does, and let the run end without it.
    static void stopBlockedThreads() {
        std::vector<rt::Dynamic> running;
        {
            Guard g(LuaManager::lock());
            running = LuaManager::runningThreadSessions()->items();
        }
        for (const rt::Dynamic& entry : running) {
            auto session = entry.ref<LuaSession>();
            if (!session) continue;
            RT_TRACE(rt::Dynamic(rt::String("Script thread still running at the end of the run, stopped: ") +
                                 session->name));
            if (session->lua) guarded([&] { session->lua->terminate(); });
        }
    }

    rt::Dynamic onDone_;
    std::chrono::steady_clock::time_point started_;
    bool threadsDone_ = false;
};

// Without a stage there are no frames; the main thread's job queue stands in for them.
void waitOnJobQueue(std::shared_ptr<DisposeWait> wait) {
    rt::MainThread::post([wait] {
        if (!wait->frame()) waitOnJobQueue(wait);
    });
}

}  // namespace

void LuaManager::interruptRunningSessions() {
    std::vector<rt::Ref<LuaJIT>> vms;
    {
        Guard g(lock());
        for (const rt::Ref<rt::Array>& list : {luaSessions(), luaWebSessions(), runningThreadSessions()})
            for (const rt::Dynamic& entry : list->items())
                if (auto* session = entry.as<LuaSession>(); session && session->lua) vms.push_back(session->lua);
    }
    for (const rt::Ref<LuaJIT>& vm : vms) guarded([&] { vm->interrupt(); });
}

namespace {
std::atomic<int> endsPosted{0};  // posted by postEndOfRun, not yet run
}  // namespace

bool LuaManager::endOfRunComing() { return endsPosted.load() > 0 || isLuaTerminating.load(); }

void LuaManager::postEndOfRun(std::function<void()> endRun) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point asked = Clock::now();
    auto taken = std::make_shared<std::atomic<bool>>(false);
    endsPosted.fetch_add(1);
    rt::MainThread::post([taken, endRun = std::move(endRun)] {
        taken->store(true);
        struct Ran {
            ~Ran() { endsPosted.fetch_sub(1); }  // the end has begun (isLuaTerminating) or was not for now
        } ran;
        endRun();
    });
    // The stop is made on a thread of its own: the caller may hold a VM, or be a signal's server.
    std::thread([taken, asked] {
        while (!taken->load() && Clock::now() - asked < std::chrono::milliseconds(kStopScriptsAfterMs))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!taken->load()) interruptRunningSessions();
    }).detach();
}

void LuaManager::dispose(const rt::Dynamic& onDone) {
    // The end of the run restores the stage the main thread draws: never from another thread.
    rt::Ref<LuaManager> self(this);
    if (rt::MainThread::postUnlessMainThread([self, onDone] { self->dispose(onDone); })) return;
    if (isLuaTerminating.exchange(true)) return;
    {
        // The run mostly ends from inside its own session's VM, which the teardown stops: it
        // releases the VMs this thread holds, as a blocking call does, so that its waits (for
        // the session lock, the sockets' users releasing them) do not end with that stop's error.
        rt::BlockingRegion outsideTheVms;
        guarded([&] { initializeTerminate(); });
    }
    auto wait = std::make_shared<DisposeWait>(onDone);
    rt::Ref<nme::Stage> stage = realStage();
    if (!stage) {
        waitOnJobQueue(wait);
        return;
    }
    auto handler = std::make_shared<rt::Dynamic>();
    rt::WeakRef<nme::Stage> weakStage(stage);
    *handler = rt::Dynamic(rt::makeFunction(1, [wait, handler, weakStage](rt::Args) -> rt::Dynamic {
        rt::Dynamic self = *handler;  // keeps this function alive while it removes itself
        if (!wait->frame()) return rt::Dynamic();
        if (auto s = weakStage.lock()) s->removeEventListener(rt::String("enterFrame"), self);
        *handler = rt::Dynamic();
        return rt::Dynamic();
    }));
    stage->addEventListener(rt::String("enterFrame"), *handler);
}

}  // namespace kestrin::lua
