#include "LuaVm.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "LuaErrorPosition.hpp"
#include "LuaHeapPool.hpp"
#include "LuaRegistry.hpp"
#include "LuaRunningState.hpp"
#include "LuaStopHook.hpp"
#include "runtime/core/Error.hpp"

// Our build of LuaJIT: a state's trace compiler starts without the jit library.
extern "C" void luaJIT_start_compiler(lua_State* L);

namespace luajit {

namespace {

// The VM whose state this thread is closing (see closeLua).
thread_local LuaVm* closingVm = nullptr;

// What each VM this thread let go for a blocking call was running, innermost last (see
// LuaRunningState.hpp).
thread_local std::vector<std::pair<const LuaVm*, RunningState>> runningWhenReleased;

// Entries nested on this thread, in any VM: Lua calling the host calling Lua again and again
// would otherwise end on the end of the thread's stack. A level costs a few kilobytes of it.
thread_local int nestedEntries = 0;
constexpr int kMostNestedEntries = 200;

// Every VM runs the trace compiler: LuaJIT is built so that compiled loops test the hook mask,
// and a stop still ends them. Started alone, it leaves no "jit" library for scripts to see.
int startCompiler(lua_State* L) {
    luaJIT_start_compiler(L);
    return 0;
}

// What one state may hold: half the machine's memory. A script that would fill it gets "not
// enough memory", an error it can catch, before the system ends the process for it.
int64_t heapLimit() {
    static const int64_t limit = [] {
        const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
        return pages > 0 && pageSize > 0 ? int64_t(pages) * pageSize / 2 : INT64_MAX;
    }();
    return limit;
}

}  // namespace

LuaVm::LuaVm(rt::Dynamic hostCallback, rt::Dynamic errorHandler, rt::Dynamic equality)
    : heapLimit_(heapLimit()),
      hostCallback_(std::move(hostCallback)),
      errorHandler_(std::move(errorHandler)),
      equality_(std::move(equality)) {
    // LuaJIT's own heap: on what the collector frees in bulk, malloc made table-heavy scripts
    // up to 1.5x slower. The state's allocator forwards to it, so that its user pointer names
    // this VM (see of). The heap of a closed state is taken when one is kept.
    LuaHeapPool& pool = LuaHeapPool::instance();
    L_ = pool.newState(heapAlloc_, heap_);
    if (!L_) {
        L_ = luaL_newstate();
        if (!L_) rt::throwError(rt::String("Could not create a Lua VM"));
        heapAlloc_ = lua_getallocf(L_, &heap_);
        pool.noteAllocator(heapAlloc_);
    }
    run_ = luaJIT_heap_run(heap_);
    lua_setallocf(L_, allocate, this);
    // What a new state makes is all alive: collection steps meanwhile would only mark it.
    lua_gc(L_, LUA_GCSTOP, 0);
    if (lua_cpcall(L_, startCompiler, nullptr) != 0 || lua_cpcall(L_, openBridge, nullptr) != 0) {
        rt::String message = errorMessage(L_, -1);
        closeLua(L_);
        L_ = nullptr;
        rt::throwError(message);
    }
    lua_gc(L_, LUA_GCRESTART, -1);
    main_.L = L_;
    // Lib's tables and the namespaces read first, kept without growing the list as they come.
    kept_.reserve(32);
}

LuaVm::~LuaVm() { closeState(); }

LuaVm& LuaVm::of(lua_State* L) {
    void* vm = nullptr;
    if (lua_getallocf(L, &vm) == allocate) return *static_cast<LuaVm*>(vm);
    return *closingVm;
}

void* LuaVm::allocate(void* vm, void* block, size_t oldSize, size_t size) {
    auto& self = *static_cast<LuaVm*>(vm);
    // Most calls make or grow a small block: that path keeps little across the heap's call, and
    // a new block is cut from the heap's first run here while the run has room.
    if (size != 0 && std::max(oldSize, size) < LuaHeapPool::kMayMapOnItsOwn) [[likely]] {
        const int64_t growth = int64_t(size) - (block ? int64_t(oldSize) : 0);
        if (growth > 0 && self.heapBytes_ + growth > self.heapLimit_) return nullptr;
        void* moved = block ? nullptr : LuaHeapPool::cutFromRun(*self.run_, size);
        if (!moved) moved = self.heapAlloc_(self.heap_, block, oldSize, size);
        if (moved) {
            self.heapBytes_ += growth;
            self.heapPeak_ = std::max(self.heapPeak_, self.heapBytes_);
        }
        return moved;
    }
    return self.allocateOtherwise(block, oldSize, size);
}

// Frees, and blocks that the heap may map on their own.
void* LuaVm::allocateOtherwise(void* block, size_t oldSize, size_t size) {
    const int64_t growth = int64_t(size) - (block ? int64_t(oldSize) : 0);
    // A closing state's blocks go all at once when its heap is reset; finalizers that churn
    // memory meanwhile are bounded by the budget.
    if (size == 0 && dropping_ && block && droppedBytes_ < int64_t(LuaHeapPool::kMaxKeptPeak)) {
        LuaHeapPool::drop(heap_, block);
        if (oldSize >= LuaHeapPool::kMayMapOnItsOwn) noteBigBlock(block, oldSize, nullptr, 0);
        droppedBytes_ += int64_t(oldSize);
        heapBytes_ += growth;
        return nullptr;
    }
    if (growth > 0 && heapBytes_ + growth > heapLimit_) return nullptr;
    void* moved = heapAlloc_(heap_, block, oldSize, size);
    if (moved || size == 0) {
        // Most blocks are small: only a big one, before or after, changes the list.
        if (std::max(oldSize, size) >= LuaHeapPool::kMayMapOnItsOwn) noteBigBlock(block, oldSize, moved, size);
        heapBytes_ += growth;
        heapPeak_ = std::max(heapPeak_, heapBytes_);
    }
    return moved;
}

void LuaVm::noteBigBlock(void* before, size_t oldSize, void* after, size_t size) {
    // A heap that held more is not kept, and its state closes block by block.
    if (heapPeak_ > int64_t(LuaHeapPool::kMaxKeptPeak)) {
        if (!bigBlocks_.empty()) bigBlocks_.clear();
        return;
    }
    constexpr size_t big = LuaHeapPool::kMayMapOnItsOwn;
    if (before && oldSize >= big) std::erase(bigBlocks_, before);
    if (after && size >= big) bigBlocks_.push_back(after);
    // Shrunk in place, it may still be mapped on its own, unlisted.
    else if (after && before && oldSize >= big) lostBigBlock_ = true;
}

void LuaVm::closeLua(lua_State* L) {
    // LuaJIT unmaps its heap when the state names its allocator again; through the forwarder it
    // leaves its blocks in the heap instead, which is then emptied whole and kept. The
    // finalizers that run meanwhile find this VM through closingVm.
    LuaVm* outer = closingVm;
    closingVm = this;
    LuaHeapPool& pool = LuaHeapPool::instance();
    // A heap that once held much keeps some of it mapped: only small ones are worth keeping.
    const bool keep = heapPeak_ <= int64_t(LuaHeapPool::kMaxKeptPeak) && pool.reserve();
    if (!keep) lua_setallocf(L, heapAlloc_, heap_);
    dropping_ = keep;
    if (keep && !lostBigBlock_) {
        // The finalizers run; the objects stay where they are but for those mapped on their own.
        luaJIT_close_whole(L);
        for (void* block : bigBlocks_) LuaHeapPool::drop(heap_, block);
    } else {
        lua_close(L);
    }
    bigBlocks_.clear();
    dropping_ = false;
    if (keep) pool.giveEmptied(heap_);
    closingVm = outer;
}

void LuaVm::rememberHostError(const rt::Dynamic& value, const rt::String& text, const rt::String& message) {
    Runner* runner = currentRunner();
    if (!runner) return;  // a finalizer while the state closes: nobody waits for it
    runner->hostErrorPending = true;
    runner->hostErrorText = text;
    runner->hostError = value;
    runner->hostErrorMessage = message;
}

void LuaVm::noteTraceback(const rt::String& message, const rt::String& traceback, const rt::String& described) {
    Runner* runner = currentRunner();
    if (!runner) return;
    // An error that came out of a nested call keeps the frames of its first raise, the deeper.
    if (runner->tracebackMessage == message && !runner->traceback.isNull()) return;
    runner->traceback = traceback;
    runner->tracebackMessage = message;
    runner->tracebackDescribed = described;
}

void LuaVm::releaseRef(int ref) {
    std::lock_guard<std::mutex> g(releasedLock_);
    if (!closed_) releasedRefs_.push_back(ref);
}

void LuaVm::drainReleasedRefs(lua_State* L) {
    std::vector<int> refs;
    {
        std::lock_guard<std::mutex> g(releasedLock_);
        if (releasedRefs_.empty()) return;
        refs.swap(releasedRefs_);
    }
    for (int ref : refs) luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

void LuaVm::stop() {
    stopped_.store(true);
    {
        std::lock_guard<std::mutex> g(waitersLock_);
        for (rt::StopWaiter* waiter : waiters_) waiter->wake();
    }
    for (;;) {
        if (lock_.try_lock()) {
            // Our own thread may be inside (the lock is recursive): then the last entry closes.
            // The hook goes first either way: the script's finalizers that the close runs end
            // at once too, also one that would never end.
            setStopHook();
            if (entries_.load() == 0) closeState();
            lock_.unlock();
            return;
        }
        setStopHook();
        // The thread inside sees the flag when it leaves, unless it left just now: look again.
        if (entries_.load() > 0) return;
    }
}

void LuaVm::setStopHook() {
    // Only stores the hook and its mask; it may be done while another thread runs.
    std::lock_guard<std::mutex> g(stateLock_);
    if (L_) installStopHook(L_);
}

void LuaVm::closeState() {
    lua_State* L;
    {
        std::lock_guard<std::mutex> g(stateLock_);
        L = L_;
        L_ = nullptr;
    }
    if (!L) return;
    {
        std::lock_guard<std::mutex> g(releasedLock_);
        closed_ = true;
        releasedRefs_.clear();
    }
    coroutines_.clear();
    main_ = Runner();
    closeLua(L);  // runs the finalizers of the host objects it still holds
    texts_.clear();
    // These may hold what holds this VM (the owner's callbacks); release them last.
    rt::Dynamic callback = std::move(hostCallback_), handler = std::move(errorHandler_), eq = std::move(equality_);
    std::vector<rt::Ref<rt::Object>> kept = std::move(kept_);
}

int LuaVm::releaseForBlocking() {
    int depth = ownerDepth_;
    if (depth > 0 && L_) runningWhenReleased.emplace_back(this, runningState(L_));
    ownerDepth_ = 0;
    for (int i = 0; i < depth; ++i) lock_.unlock();
    return depth;
}

void LuaVm::reacquireAfterBlocking(int depth) {
    for (int i = 0; i < depth; ++i) lock_.lock();
    ownerDepth_ = depth;
    restoreRunning(depth);
}

bool LuaVm::tryReacquireAfterBlocking(int depth) {
    if (depth > 0 && !lock_.try_lock()) return false;
    for (int i = 1; i < depth; ++i) lock_.lock();  // ours already: no wait
    ownerDepth_ = depth;
    restoreRunning(depth);
    return true;
}

void LuaVm::restoreRunning(int depth) {
    if (depth <= 0) return;
    for (auto it = runningWhenReleased.rbegin(); it != runningWhenReleased.rend(); ++it) {
        if (it->first != this) continue;
        if (L_) restoreRunningState(L_, it->second);
        runningWhenReleased.erase(std::next(it).base());
        return;
    }
}

void LuaVm::addStopWaiter(rt::StopWaiter& waiter) {
    std::lock_guard<std::mutex> g(waitersLock_);
    waiters_.push_back(&waiter);
    if (stopped()) waiter.wake();
}

void LuaVm::removeStopWaiter(rt::StopWaiter& waiter) {
    std::lock_guard<std::mutex> g(waitersLock_);
    for (size_t i = 0; i < waiters_.size(); ++i)
        if (waiters_[i] == &waiter) {
            waiters_[i] = waiters_.back();
            waiters_.pop_back();
            return;
        }
}

void LuaVm::takeLock() {
    if (lock_.try_lock()) {
        ++ownerDepth_;
        return;
    }
    // Another thread is inside. It may be waiting for a VM this thread holds (a call from each
    // VM into the other): release those while waiting, as any blocking call does.
    rt::BlockingRegion waiting(*this);
}

namespace {

int newCoroutine(lua_State* L) {
    auto* ref = static_cast<int*>(lua_touserdata(L, 1));
    lua_newthread(L);
    *ref = luaL_ref(L, LUA_REGISTRYINDEX);
    return 0;
}

}  // namespace

LuaVm::Runner& LuaVm::coroutineFor(std::thread::id thread) {
    for (auto& runner : coroutines_)
        if (runner->thread == thread) return *runner;
    auto runner = std::make_unique<Runner>();
    runner->thread = thread;
    // On the main state's stack, above the frames of its waiting thread, and gone before it wakes.
    if (lua_cpcall(L_, newCoroutine, &runner->ref) != 0) {
        rt::String message = errorMessage(L_, -1);
        lua_pop(L_, 1);
        rt::throwError(message);
    }
    lua_rawgeti(L_, LUA_REGISTRYINDEX, runner->ref);
    runner->L = lua_tothread(L_, -1);
    lua_pop(L_, 1);
    coroutines_.push_back(std::move(runner));
    return *coroutines_.back();
}

LuaVm::Runner* LuaVm::currentRunner() {
    const std::thread::id me = std::this_thread::get_id();
    if (main_.entries > 0 && main_.thread == me) return &main_;
    for (auto& runner : coroutines_)
        if (runner->thread == me) return runner.get();
    return nullptr;
}

LuaVm::Runner& LuaVm::enter() {
    if (stopped()) rt::throwError(rt::String(kStoppedMessage));  // without waiting for the lock
    if (nestedEntries >= kMostNestedEntries)
        rt::throwError(rt::String("C stack overflow (Lua and the host calling each other too deep)"));
    takeLock();
    Runner* runner = nullptr;
    try {
        if (stopped() || !L_) rt::throwError(rt::String(kStoppedMessage));
        const std::thread::id me = std::this_thread::get_id();
        if (main_.entries == 0 || main_.thread == me) {
            main_.thread = me;
            runner = &main_;
        } else {
            runner = &coroutineFor(me);
        }
    } catch (...) {
        --ownerDepth_;
        lock_.unlock();
        throw;
    }
    ++runner->entries;
    ++nestedEntries;
    entries_.fetch_add(1);
    return *runner;
}

void LuaVm::leave(Runner& runner) {
    if (--runner.entries == 0 && &runner != &main_) {
        luaL_unref(runner.L, LUA_REGISTRYINDEX, runner.ref);
        for (size_t i = 0; i < coroutines_.size(); ++i)
            if (coroutines_[i].get() == &runner) {
                coroutines_.erase(coroutines_.begin() + long(i));
                break;
            }
    }
    --ownerDepth_;
    --nestedEntries;
    if (entries_.fetch_sub(1) == 1 && stopped()) closeState();
    lock_.unlock();
}

LuaVm::Entry::Entry(LuaVm& vm) : vm_(&vm), runner_(&vm.enter()), held_(&vm) {
    L_ = runner_->L;
    base_ = lua_gettop(L_);
    runner_->hostErrorPending = false;
    vm.drainReleasedRefs(L_);
}

LuaVm::Entry::~Entry() {
    // The thread leaves the last VM it was in: no host call is left for an error to come back to.
    if (nestedEntries == 1) forgetErrorsLeft();
    lua_settop(L_, base_);
    vm_->leave(*runner_);
}

bool LuaVm::protectedRun(lua_CFunction body, void* job, Failure failure) {
    std::optional<Entry> entry(std::in_place, *this);
    if (lua_cpcall(entry->state(), body, job) == 0) return true;
    return handleFailure(entry, failure);
}

bool LuaVm::handleFailure(std::optional<Entry>& entry, Failure failure) {
    if (stopped()) return false;
    lua_State* L = entry->state();
    rt::String message = errorMessage(L, -1);
    lua_pop(L, 1);
    Runner& runner = *entry->runner_;
    // A value that is no text (a table given to error) goes on as what it says of itself, with
    // the line that raised it; its frames stay noted under that text for an outer raise.
    if (runner.tracebackMessage == message && !runner.tracebackDescribed.isNull())
        message = runner.tracebackMessage = std::exchange(runner.tracebackDescribed, rt::String());
    const bool fromHost = runner.hostErrorPending && message == runner.hostErrorMessage;
    rt::Dynamic hostError = std::move(runner.hostError);
    runner.hostErrorPending = false;
    // The host gets the value it threw, and the message Lua saw stays noted for when it comes
    // back (an outer host call, or the host's report through "error").
    if (fromHost) {
        noteErrorLeaving(hostError, runner.hostErrorText, message, runner.entries == 1);
        rt::throwValue(hostError);
    }
    // A callback of a host call that this VM's own script made: the error goes on to that
    // script, where a pcall can take it, as a host error of the call it made, with the position
    // it has. The traceback stays noted for the raise out there.
    if (failure == Failure::toCaller && runner.entries > 1) {
        const rt::Dynamic value(message);
        noteErrorLeaving(value, message, message, false);
        rt::throwValue(value);
    }
    const rt::String reported = reportedMessage(message);
    rt::String traceback;
    if (runner.tracebackMessage == reported) traceback = runner.traceback;
    runner.traceback = runner.tracebackMessage = runner.tracebackDescribed = rt::String();
    rt::Ref<rt::Function> handler = errorHandler_.ref<rt::Function>();
    entry.reset();
    if (!handler) rt::throwError(reported);
    // The handler may take the session manager's lock, which comes before any VM lock.
    rt::BlockingRegion outside;
    (*handler)(reported, traceback.isNull() ? rt::Dynamic() : rt::Dynamic(traceback));
    return false;
}

rt::String errorMessage(lua_State* L, int index) {
    switch (lua_type(L, index)) {
        case LUA_TSTRING: {
            size_t length = 0;
            const char* text = lua_tolstring(L, index, &length);
            return rt::String(text, length);
        }
        case LUA_TNUMBER:
            return rt::numberToString(lua_tonumber(L, index));
        case LUA_TBOOLEAN:
            return rt::String(lua_toboolean(L, index) ? "true" : "false");
        case LUA_TNIL:
            return rt::String("nil");
        default:
            return rt::String("(error object is a ") + lua_typename(L, lua_type(L, index)) + " value)";
    }
}

}  // namespace luajit
