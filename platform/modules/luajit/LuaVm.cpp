#include "LuaVm.hpp"

#include <cstdlib>

#include "LuaRegistry.hpp"
#include "runtime/core/Error.hpp"

namespace luajit {

namespace {

// Plain malloc: a state made this way costs a few microseconds, against far more through the
// auxiliary library's default, and web pages make one per request.
void* allocate(void*, void* block, size_t, size_t size) {
    if (size == 0) {
        std::free(block);
        return nullptr;
    }
    return std::realloc(block, size);
}

// Set on a stopped VM: every instruction raises, so even `while true do end` ends, and a pcall
// in the script only delays the error to the next instruction outside it.
void stopHook(lua_State* L, lua_Debug*) {
    lua_pushliteral(L, "Lua VM stopped");
    lua_error(L);
}

// Only opening the "jit" library starts the trace compiler (CPU features, parameters). Every VM
// runs it: LuaJIT is built so that compiled loops test the hook mask, and a stop still ends them.
// The library's table goes again, for scripts see only the libraries they load.
int startCompiler(lua_State* L) {
    lua_pushcfunction(L, luaopen_jit);
    lua_call(L, 0, 0);
    lua_pushnil(L);
    lua_setglobal(L, LUA_JITLIBNAME);
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_pushnil(L);
    lua_setfield(L, -2, LUA_JITLIBNAME);
    return 0;
}

}  // namespace

LuaVm::LuaVm(rt::Dynamic hostCallback, rt::Dynamic errorHandler, rt::Dynamic equality)
    : hostCallback_(std::move(hostCallback)), errorHandler_(std::move(errorHandler)), equality_(std::move(equality)) {
    L_ = lua_newstate(allocate, this);
    if (!L_) rt::throwError(rt::String("Could not create a Lua VM"));
    if (lua_cpcall(L_, startCompiler, nullptr) != 0 || lua_cpcall(L_, openBridge, nullptr) != 0) {
        rt::String message = errorMessage(L_, -1);
        lua_close(L_);
        L_ = nullptr;
        rt::throwError(message);
    }
}

LuaVm::~LuaVm() { closeState(); }

LuaVm& LuaVm::of(lua_State* L) {
    void* vm = nullptr;
    lua_getallocf(L, &vm);
    return *static_cast<LuaVm*>(vm);
}

void LuaVm::rememberHostError(const rt::Dynamic& value, const rt::String& message) {
    hostErrorPending_ = true;
    hostError_ = value;
    hostErrorMessage_ = message;
}

void LuaVm::releaseRef(int ref) {
    std::lock_guard<std::mutex> g(releasedLock_);
    if (!closed_.load()) releasedRefs_.push_back(ref);
}

void LuaVm::drainReleasedRefs(lua_State* L) {
    std::vector<int> refs;
    {
        std::lock_guard<std::mutex> g(releasedLock_);
        refs.swap(releasedRefs_);
    }
    for (int ref : refs) luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

void LuaVm::stop() {
    stopped_.store(true);
    for (;;) {
        if (lock_.try_lock()) {
            // Our own thread may be inside (the lock is recursive): then the last entry closes.
            if (entries_.load() == 0) closeState();
            else setStopHook();
            lock_.unlock();
            return;
        }
        setStopHook();
        // The thread inside sees the flag when it leaves, unless it left just now: look again.
        if (entries_.load() > 0) return;
    }
}

void LuaVm::setStopHook() {
    // lua_sethook only stores the hook and its mask; it may be called while another thread runs.
    std::lock_guard<std::mutex> g(stateLock_);
    if (L_) lua_sethook(L_, stopHook, LUA_MASKCOUNT, 1);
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
        closed_.store(true);
        releasedRefs_.clear();
    }
    lua_close(L);  // runs the finalizers of the host objects it still holds
    // These may hold what holds this VM (the owner's callbacks); let go of them last.
    rt::Dynamic callback = std::move(hostCallback_), handler = std::move(errorHandler_), eq = std::move(equality_);
    hostError_ = rt::Dynamic();
}

int LuaVm::releaseForBlocking() {
    int depth = ownerDepth_;
    ownerDepth_ = 0;
    for (int i = 0; i < depth; ++i) lock_.unlock();
    return depth;
}

void LuaVm::reacquireAfterBlocking(int depth) {
    for (int i = 0; i < depth; ++i) lock_.lock();
    ownerDepth_ = depth;
}

LuaVm::Entry::Entry(LuaVm& vm) : vm_(&vm), held_(&vm) {
    vm.lock_.lock();
    if (vm.stopped() || !vm.L_) {
        vm.lock_.unlock();
        rt::throwError(rt::String("Lua VM stopped"));
    }
    ++vm.ownerDepth_;
    vm.entries_.fetch_add(1);
    L_ = vm.L_;
    base_ = lua_gettop(L_);
    vm.hostErrorPending_ = false;
    vm.drainReleasedRefs(L_);
}

LuaVm::Entry::~Entry() {
    LuaVm& vm = *vm_;
    lua_settop(L_, base_);
    --vm.ownerDepth_;
    if (vm.entries_.fetch_sub(1) == 1 && vm.stopped()) vm.closeState();
    vm.lock_.unlock();
}

bool LuaVm::protectedRun(lua_CFunction body, void* job) {
    Entry entry(*this);
    if (lua_cpcall(entry.state(), body, job) == 0) return true;
    return handleFailure(entry.state());
}

bool LuaVm::handleFailure(lua_State* L) {
    if (stopped()) return false;
    rt::String message = errorMessage(L, -1);
    lua_pop(L, 1);
    if (hostErrorPending_ && message == hostErrorMessage_) {
        rt::Dynamic value = std::move(hostError_);
        hostErrorPending_ = false;
        rt::throwValue(value);
    }
    hostErrorPending_ = false;
    if (rt::Ref<rt::Function> handler = errorHandler_.ref<rt::Function>()) {
        (*handler)(message);
        return false;
    }
    rt::throwError(message);
}

rt::String errorMessage(lua_State* L, int index) {
    switch (lua_type(L, index)) {
        case LUA_TSTRING: {
            size_t length = 0;
            const char* text = lua_tolstring(L, index, &length);
            return rt::String(text, length);
        }
        case LUA_TNUMBER: return rt::numberToString(lua_tonumber(L, index));
        case LUA_TBOOLEAN: return rt::String(lua_toboolean(L, index) ? "true" : "false");
        case LUA_TNIL: return rt::String("nil");
        default: return rt::String("(error object is a ") + lua_typename(L, lua_type(L, index)) + " value)";
    }
}

}  // namespace luajit
