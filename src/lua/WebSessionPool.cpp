#include "lua/WebSessionPool.hpp"

#include <chrono>

#include "lua/ApiTables.hpp"
#include "lua/LuaJIT.hpp"

namespace kestrin::lua {

WebSessionPool::WebSessionPool(rt::Ref<LuaManager> manager) : manager_(std::move(manager)) {
    for (int i = 0; i < kThreads; ++i) threads_.emplace_back([this] { serve(); });
}

WebSessionPool::~WebSessionPool() { close(); }

rt::Ref<LuaSession> WebSessionPool::prepare() {
    // Listed among the web sessions only once a page takes it: until then it runs nothing, and
    // the pool, not the end of the run, ends it.
    rt::Ref<LuaSession> session = manager_->makeLuaInstance(nullptr, rt::String("page"), false, rt::Dynamic(),
                                                            rt::Dynamic(), rt::Dynamic(), makeProjectTable());
    if (!session) return nullptr;
    if (manager_->armLuaInstance(session) && session->isAlive()) return session;
    manager_->terminateLuaInstance(session);
    return nullptr;
}

void WebSessionPool::serve() {
    // Each thread both closes and makes: what a VM's host side allocates is then mostly freed by
    // the thread that allocated it, which the allocator serves much faster.
    std::unique_lock<std::mutex> g(lock_);
    for (;;) {
        if (!closing_.empty()) {
            Retired retired = std::move(closing_.front());
            closing_.pop_front();
            g.unlock();
            LuaJIT::closeDetached(retired.vm);
            retired = Retired();
            g.lock();
            continue;
        }
        if (closed_) return;
        // The end of a run lets the pool be: its pages then get no session anyway.
        if (ready_.size() >= kReady || LuaManager::isLuaTerminating) {
            ++idle_;
            changed_.wait_for(g, std::chrono::milliseconds(50));
            --idle_;
            continue;
        }
        g.unlock();
        rt::Ref<LuaSession> session = prepare();
        g.lock();
        if (!session) {
            changed_.wait_for(g, std::chrono::milliseconds(50));  // a failing set-up must not spin
        } else if (closed_) {
            g.unlock();
            manager_->terminateLuaInstance(session);
            g.lock();
        } else {
            ready_.push_back(std::move(session));
        }
    }
}

rt::Ref<LuaSession> WebSessionPool::take(const rt::Dynamic& client, const rt::String& chunkName,
                                         const rt::Dynamic& output) {
    for (;;) {
        rt::Ref<LuaSession> session;
        bool wake = false;
        {
            std::lock_guard<std::mutex> g(lock_);
            if (closed_ || ready_.empty()) return nullptr;
            session = std::move(ready_.front());
            ready_.pop_front();
            wake = ready_.size() <= kReady / 2 && idle_ > 0;
        }
        if (wake) changed_.notify_one();
        std::lock_guard<rt::Mutex> g(LuaManager::lock());
        if (!session->isAlive() || !session->lua) continue;
        session->owner = LuaManager::luaWebSessions();
        session->owner->push(rt::Dynamic(session));
        session->thread = rt::Thread::current();
        session->webClient = client;
        session->name = chunkName;
        session->logLua = output;
        return session;
    }
}

void WebSessionPool::retire(const rt::Ref<LuaSession>& session) {
    manager_->retireLuaInstance(session, [this, &session](rt::Dynamic handle) {
        bool wake = false;
        {
            std::lock_guard<std::mutex> g(lock_);
            if (!closed_ && closing_.size() < kMaxClosing) {
                // The session goes along: what the pool's thread made, it frees too.
                closing_.push_back(Retired{std::move(handle), session});
                handle = rt::Dynamic();
                // Closing waits for a thread that wakes to make sessions anyway.
                wake = closing_.size() >= kMaxClosing / 2 && idle_ > 0;
            }
        }
        if (wake) changed_.notify_one();
        if (!handle.isNull()) LuaJIT::closeDetached(handle);
    });
}

void WebSessionPool::close() {
    std::deque<rt::Ref<LuaSession>> ready;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (closed_) return;
        closed_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    {
        std::lock_guard<std::mutex> g(lock_);
        ready.swap(ready_);
    }
    for (const rt::Ref<LuaSession>& session : ready) manager_->terminateLuaInstance(session);
}

}  // namespace kestrin::lua
