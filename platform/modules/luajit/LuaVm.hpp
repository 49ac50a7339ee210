#pragma once
// One Lua state owned by the host: its lock, its entries from any thread, its stop from any thread
// and the bookkeeping the bridge keeps per state.
#include <lua.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "LuaTextCache.hpp"
#include "runtime/core/Blocking.hpp"
#include "runtime/core/Function.hpp"

struct luaJIT_HeapRun;

namespace luajit {

// What the running code of a stopped VM gets, as its error and as the end of its blocking waits.
inline constexpr const char kStoppedMessage[] = "Lua VM stopped";

class LuaVm : public rt::Object, public rt::BlockingAware {
    struct Runner;

public:
    LuaVm(rt::Dynamic hostCallback, rt::Dynamic errorHandler, rt::Dynamic equality);
    ~LuaVm() override;
    rt::String toString() const override { return rt::String("#LuaVM"); }

    // The VM a state (or any of its coroutines) belongs to.
    static LuaVm& of(lua_State* L);

    // Raises the stop flag, wakes the blocking waits of threads inside and never waits: the
    // state is closed at once when no thread is inside, otherwise by the thread that leaves the
    // last entry.
    void stop();
    bool stopped() const { return stopped_.load(std::memory_order_acquire); }

    // The function that turns a Lua function reference into a host function (may be null).
    const rt::Dynamic& hostCallback() const { return hostCallback_; }

    // A host error that is being raised as a Lua error on the calling thread: its value, the
    // value's text, and the message raised (the text with the script's position). When its
    // outermost protected call fails with that message, the caller gets the original value.
    void rememberHostError(const rt::Dynamic& value, const rt::String& text, const rt::String& message);
    // The Lua frames of the error with `message` being raised on the calling thread; the error
    // handler gets them beside the message, also when the error first went out to the host as a
    // host error and came back through "error". `described`: what a value that is no text says
    // of itself (see describeErrorObject), reported in place of the message; null for texts.
    void noteTraceback(const rt::String& message, const rt::String& traceback, const rt::String& described);

    // Keeps `object` alive until the state closes (the sources of lazy tables: no finalizer per
    // table). Under the VM's lock.
    void keepUntilClose(rt::Object* object) { kept_.emplace_back(object); }

    // The Lua strings of the texts read last. Under the VM's lock.
    LuaTextCache& texts() { return texts_; }

    // True for the first chunk the VM runs only (the host's bootstrap may be a binary one).
    // Under the VM's lock.
    bool takeFirstChunk() { return std::exchange(firstChunk_, false); }

    // Registry slots of function references die on any thread; they are freed at the next entry.
    void releaseRef(int ref);
    uint64_t nextFunctionId() { return ++lastFunctionId_; }

    int releaseForBlocking() override;
    void reacquireAfterBlocking(int depth) override;
    bool tryReacquireAfterBlocking(int depth) override;
    void addStopWaiter(rt::StopWaiter& waiter) override;
    void removeStopWaiter(rt::StopWaiter& waiter) override;

    // Holds the VM for one call from the host: takes the lock (recursively; waiting for it
    // releases the other VMs the thread holds), counts the entry, runs on the calling thread's own
    // Lua thread, releases the lock around blocking calls and restores the stack on the way out.
    class Entry {
    public:
        explicit Entry(LuaVm& vm);
        ~Entry();
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;
        lua_State* state() const { return L_; }

    private:
        friend class LuaVm;
        rt::Ref<LuaVm> vm_;
        Runner* runner_;
        rt::HeldForBlocking held_;
        lua_State* L_ = nullptr;
        int base_ = 0;
    };

    // Where a Lua error of a protected run goes: to the error handler, or, for a callback, to
    // the script of this VM that the thread is inside (it made the host call that calls back).
    enum class Failure { toHandler, toCaller };

    // Runs `body` (a C function getting `job` as its one light userdata argument) under a
    // protected call inside an entry. A failure that started as a host error is rethrown as that
    // value; any other Lua error goes to the error handler, called once the entry is over with
    // no VM lock held (the result is then null), or is thrown as its message when there is none
    // or `failure` sends it to the caller inside the VM. After a stop, a failure yields null.
    bool protectedRun(lua_CFunction body, void* job, Failure failure = Failure::toHandler);

private:
    // The Lua thread one OS thread runs on inside this VM: the main state, or a coroutine of it
    // for a thread that enters while another thread's entries hold the main state (that thread
    // waits in a blocking call), so interleaved entries never share a stack.
    struct Runner {
        std::thread::id thread;
        lua_State* L = nullptr;
        int ref = LUA_NOREF;  // registry slot that keeps a coroutine alive
        int entries = 0;
        bool hostErrorPending = false;
        rt::Dynamic hostError;
        rt::String hostErrorText, hostErrorMessage;
        rt::String traceback, tracebackMessage, tracebackDescribed;
    };

    bool handleFailure(std::optional<Entry>& entry, Failure failure);
    Runner& enter();
    void leave(Runner& runner);
    void takeLock();
    Runner& coroutineFor(std::thread::id thread);
    Runner* currentRunner();
    void closeState();
    void closeLua(lua_State* L);
    static void* allocate(void* vm, void* block, size_t oldSize, size_t size);
    void* allocateOtherwise(void* block, size_t oldSize, size_t size);
    void noteBigBlock(void* before, size_t oldSize, void* after, size_t size);
    void setStopHook();
    void drainReleasedRefs(lua_State* L);

    lua_State* L_ = nullptr;
    lua_Alloc heapAlloc_ = nullptr;  // LuaJIT's own allocator and its heap
    void* heap_ = nullptr;
    luaJIT_HeapRun* run_ = nullptr;  // the heap's first run, whose new blocks allocate cuts itself
    int64_t heapBytes_ = 0;  // in use through allocate, and the most ever (decides keeping the heap)
    int64_t heapPeak_ = 0;
    int64_t heapLimit_ = 0;  // beyond it the state's allocations fail: "not enough memory"
    // While a state closes on a heap that is kept, what its frees left in place for the heap's
    // reset; past LuaHeapPool::kMaxKeptPeak they free as usual.
    int64_t droppedBytes_ = 0;
    bool dropping_ = false;
    // Live blocks that may be mapped on their own: a state closing whole leaves its objects
    // unfreed, so these are given back by hand.
    std::vector<void*> bigBlocks_;
    bool lostBigBlock_ = false;  // one may be mapped on its own unlisted: close block by block
    rt::Dynamic hostCallback_, errorHandler_, equality_;

    // Taken back after a blocking call: the state's running code as this thread left it.
    void restoreRunning(int depth);

    std::recursive_mutex lock_;
    int ownerDepth_ = 0;  // how deep the owning thread holds lock_
    std::atomic<int> entries_{0};  // entries in progress, blocked ones included
    std::atomic<bool> stopped_{false};
    std::mutex stateLock_;  // leaf lock: L_ between a stop's hook and the close
    Runner main_;  // under lock_, as are the coroutines
    std::vector<std::unique_ptr<Runner>> coroutines_;

    std::mutex releasedLock_;  // leaf lock
    std::vector<int> releasedRefs_;
    bool closed_ = false;  // under releasedLock_

    std::mutex waitersLock_;  // leaf lock
    std::vector<rt::StopWaiter*> waiters_;

    std::atomic<uint64_t> lastFunctionId_{0};
    std::vector<rt::Ref<rt::Object>> kept_;  // under lock_
    bool firstChunk_ = true;  // under lock_
    LuaTextCache texts_;  // under lock_
};

// The text a Lua error value stands for, read without running Lua code.
rt::String errorMessage(lua_State* L, int index);

}  // namespace luajit
