#pragma once
// Web sessions made ahead of the pages of one server, and the VMs of ended pages closed behind
// them, on a thread of the pool's own, so that the server's one worker only hands a request in,
// runs the page and ends its session. Every page still gets a session nobody has used: a
// prepared session has run the bootstrap and nothing else, and Lib's tables are built from the
// session on their first read, by then the page's.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "lua/LuaManager.hpp"
#include "net/PageWatch.hpp"

namespace kestrin::lua {

class WebSessionPool : public net::PageWatch::Helper {
public:
    // Threads that make sessions and close VMs.
    static constexpr int kThreads = 2;
    // Sessions kept ready; a worker faster than the preparing thread makes its own meanwhile.
    static constexpr size_t kReady = 4;
    // Ended VMs waiting to be closed; beyond that the page's thread closes them itself.
    static constexpr size_t kMaxClosing = 16;

    explicit WebSessionPool(rt::Ref<LuaManager> manager);
    ~WebSessionPool() override;

    // A prepared session, now the calling thread's, for `client`, running `chunkName` and
    // writing to `output`; null when none is ready (or the pool is closed).
    rt::Ref<LuaSession> take(const rt::Dynamic& client, const rt::String& chunkName, const rt::Dynamic& output);
    // Ends a page's session (LuaManager::terminateLuaInstance) with its VM closed on the
    // closing thread.
    void retire(const rt::Ref<LuaSession>& session);
    // Ends the prepared sessions, closes the ended VMs and the pool's thread. Idempotent.
    void close() override;

private:
    void serve();
    rt::Ref<LuaSession> prepare();

    const rt::Ref<LuaManager> manager_;
    std::mutex lock_;  // leaf lock: no session is ended or made under it
    std::condition_variable changed_;  // a place in ready_ came free, a VM to close, or closing
    int idle_ = 0;                     // threads waiting on changed_: only they are woken
    std::deque<rt::Ref<LuaSession>> ready_;
    struct Retired {
        rt::Dynamic vm;  // the handle LuaJIT::detach gave
        rt::Ref<LuaSession> session;
    };
    std::deque<Retired> closing_;
    bool closed_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace kestrin::lua
