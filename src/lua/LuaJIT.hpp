#pragma once
// The system's handle on one Lua VM of the native module "luaJIT": creates it, opens libraries,
// installs globals, runs text, calls Lua functions and stops it. Host errors raised while Lua
// code runs become Lua errors of the same VM, reported through its error handler.
#include <atomic>
#include <memory>
#include <mutex>

#include "runtime/core/Containers.hpp"
#include "runtime/core/Module.hpp"

namespace kestrin {

class LuaJIT : public rt::Object {
    RT_CLASS(LuaJIT)
public:
    // `errorHandler`: a function of one argument (the message), or null.
    explicit LuaJIT(rt::Dynamic errorHandler);
    ~LuaJIT() override;

    // The module calls this with its reference to a Lua function that reaches the host; the
    // function returned stands in for it (equal for every reference to one Lua function).
    rt::Dynamic hostCallback(rt::Dynamic reference);
    void loadLibs(rt::Ref<rt::Array> names);
    void setVars(rt::Dynamic vars);
    // The chunk's result, or null after a failure (which goes to the error handler).
    rt::Dynamic execute(rt::String script, rt::String chunkName);
    // Throws "Call after termination" once terminated; errors of the call pass through.
    rt::Dynamic call(rt::String name, rt::Ref<rt::Array> args);
    // The module's VM handle; null after terminate.
    rt::Dynamic handle() const;
    void terminate();
    // Stops the VM where it runs and keeps it: the code inside ends, the stop is reported once
    // through the error handler ("Lua VM stopped"), and later calls into it do nothing.
    void interrupt();
    bool interrupted() const { return interrupted_.load(); }
    // Host functions standing for this VM's Lua functions that are still alive: who holds one
    // may still call into the VM.
    int liveCallbacks() const { return liveCallbacks_->load(); }

    static rt::String get_version();
    static rt::Dynamic run(rt::String script, rt::Dynamic vars);
    static rt::Dynamic load(rt::String name, int argCount);
    static rt::Dynamic currentHookFunction;
    static rt::Dynamic setGlobalHook(rt::Dynamic hook);

    static rt::Ref<rt::Primitive> lua_create;
    static rt::Ref<rt::Primitive> lua_get_version;
    static rt::Ref<rt::Primitive> lua_call_function;
    static rt::Ref<rt::Primitive> lua_call_function_from_pointer;
    static rt::Ref<rt::Primitive> lua_execute;
    static rt::Ref<rt::Primitive> lua_block;
    static rt::Ref<rt::Primitive> lua_load_context;
    static rt::Ref<rt::Primitive> lua_load_libs;
    static rt::Ref<rt::Primitive> set_global_hook;
    static bool moduleInit;

    // Looks the module's primitives up; called once at process start, and by every path that
    // needs them, so a missing module surfaces as an error there (never in a static constructor).
    static void initialize();

    // Reports a host error as a Lua error of this VM (or traces it when there is no VM).
    void reportError(const rt::String& message);
    // After interrupt: the stop, once, to the error handler.
    void reportInterrupt();
    // In a catch block of a call into this VM: the interrupt, the error, or nothing when the VM
    // was terminated under the call.
    void reportFailedCall();

private:
    mutable std::mutex handleLock_;
    rt::Dynamic handle_;
    rt::Dynamic errorHandler_;
    std::atomic<bool> interrupted_{false};
    std::atomic<bool> interruptReported_{false};
    std::shared_ptr<std::atomic<int>> liveCallbacks_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace kestrin
