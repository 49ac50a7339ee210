/*
 * Drives one VM of the native module "luaJIT" through primitives that initialize looks up once per
 * process under initLock. Each LuaJIT keeps the module's handle behind handleLock_. terminate
 * takes the handle away for good, while interrupt keeps it and only blocks the VM. Lua functions
 * that reach the host come back as LuaCallback objects made by the factory given to lua_create;
 * they hold the VM weakly and count themselves in liveCallbacks_. Failed calls go through
 * reportFailedCall, which either reports the stop once or raises the message through the VM's
 * error function.
 */
#include "lua/LuaJIT.hpp"

#include "runtime/core/Blocking.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/StaticValue.hpp"
#include "runtime/core/Trace.hpp"

namespace kestrin {

namespace {

const char* const kModule = "luaJIT";

// What a Lua function becomes in the host: calls go back into its VM through the module; after
// termination a call traces "Call after termination" and yields null. A failure goes to the VM's
// error handler, unless the calling thread is inside the VM already: then a script made the host
// call that calls back, and the error goes on to it. Equal to every other stand-in of the same
// Lua function, through the module's reference.
class LuaCallback : public rt::Function {
public:
    LuaCallback(rt::WeakRef<LuaJIT> owner, rt::Dynamic reference, std::shared_ptr<std::atomic<int>> live)
        : rt::Function(kVariadic), owner_(std::move(owner)), reference_(std::move(reference)), live_(std::move(live)) {
        ++*live_;
    }
    ~LuaCallback() override { --*live_; }

    // The interrupt check comes before the call, so a stopped VM is never entered from the host
    // and the stop is reported instead.
    rt::Dynamic call(rt::Args args) override {
        rt::Ref<LuaJIT> owner = owner_.lock();
        rt::Dynamic handle = owner ? owner->handle() : rt::Dynamic();
        if (handle.isNull()) {
            RT_TRACE(rt::Dynamic("Call after termination"));
            return rt::Dynamic();
        }
        if (owner->interrupted()) {
            owner->reportInterrupt();
            return rt::Dynamic();
        }
        const auto call = [&] {
            return (*LuaJIT::lua_call_function_from_pointer)(handle, reference_,
                                                             rt::makeArray({args.begin(), args.end()}));
        };
        // On this path nothing is caught, and the interrupt flag is not checked after the call.
        if (rt::HeldForBlocking::isHeld(dynamic_cast<const rt::BlockingAware*>(handle.asObject()))) return call();
        try {
            rt::Dynamic result = call();
            // An interrupt that landed during a call that still returned normally is reported
            // here, once.
            if (owner->interrupted()) owner->reportInterrupt();
            return result;
        } catch (...) {
            owner->reportFailedCall();
            return rt::Dynamic();
        }
    }

    const rt::Object* identity() const override {
        rt::Object* reference = reference_.asObject();
        return reference ? reference : this;
    }
    bool sameIdentity(const rt::Function& other) const override {
        return rt::equals(rt::Dynamic(identity()), rt::Dynamic(other.identity()));
    }

private:
    rt::WeakRef<LuaJIT> owner_;
    rt::Dynamic reference_;
    std::shared_ptr<std::atomic<int>> live_;
};

std::mutex initLock;

}  // namespace

rt::Dynamic LuaJIT::currentHookFunction;
rt::Ref<rt::Primitive> LuaJIT::lua_create;
rt::Ref<rt::Primitive> LuaJIT::lua_get_version;
rt::Ref<rt::Primitive> LuaJIT::lua_call_function;
rt::Ref<rt::Primitive> LuaJIT::lua_call_function_from_pointer;
rt::Ref<rt::Primitive> LuaJIT::lua_execute;
rt::Ref<rt::Primitive> LuaJIT::lua_block;
rt::Ref<rt::Primitive> LuaJIT::lua_load_context;
rt::Ref<rt::Primitive> LuaJIT::lua_load_libs;
rt::Ref<rt::Primitive> LuaJIT::set_global_hook;
bool LuaJIT::moduleInit = false;

void LuaJIT::initialize() {
    std::lock_guard<std::mutex> g(initLock);
    // set_global_hook is loaded last, so a non-null value means every load below succeeded; a load
    // that throws leaves it null, and the next caller starts over.
    if (set_global_hook) return;
    // The order of the module's contract; a missing module fails on the first.
    lua_create = rt::loadPrimitive(kModule, "luajit_create", 4);
    lua_get_version = rt::loadPrimitive(kModule, "luajit_get_version", 0);
    lua_call_function = rt::loadPrimitive(kModule, "luajit_call_function", 3);
    lua_call_function_from_pointer = rt::loadPrimitive(kModule, "luajit_call_function_from_pointer", 3);
    lua_execute = rt::loadPrimitive(kModule, "luajit_execute", 3);
    lua_block = rt::loadPrimitive(kModule, "luajit_block", 1);
    lua_load_context = rt::loadPrimitive(kModule, "luajit_load_context", 2);
    lua_load_libs = rt::loadPrimitive(kModule, "luajit_load_libs", 2);
    set_global_hook = rt::loadPrimitive(kModule, "luajit_set_global_hook", 1);
    moduleInit = false;
}

LuaJIT::LuaJIT(rt::Dynamic errorHandler) : errorHandler_(errorHandler) {
    initialize();
    rt::WeakRef<LuaJIT> self(this);
    auto factory = rt::makeFunction(1, [self, live = liveCallbacks_](rt::Args a) -> rt::Dynamic {
        return rt::Dynamic(rt::make<LuaCallback>(self, rt::arg(a, 0), live));
    });
    // The same for every VM: it holds nothing of one.
    static const rt::Dynamic equality(
        rt::makeFunction(2, [](rt::Args a) -> rt::Dynamic { return rt::equals(rt::arg(a, 0), rt::arg(a, 1)); }));
    handle_ = (*lua_create)(factory, errorHandler, equality, false);
}

// Terminating here blocks the module's VM. Whatever that throws is traced, because an exception
// leaving a destructor would end the process.
LuaJIT::~LuaJIT() {
    try {
        terminate();
    } catch (...) {
        RT_TRACE(rt::currentExceptionValue());
    }
}

rt::Dynamic LuaJIT::hostCallback(rt::Dynamic reference) {
    return rt::Dynamic(rt::make<LuaCallback>(rt::WeakRef<LuaJIT>(this), std::move(reference), liveCallbacks_));
}

rt::Dynamic LuaJIT::handle() const {
    std::lock_guard<std::mutex> g(handleLock_);
    return handle_;
}

// Used by loadLibs, setVars and call, which throw on a terminated VM, unlike execute, which
// reports the error instead.
static rt::Dynamic liveHandle(const LuaJIT& vm) {
    rt::Dynamic handle = vm.handle();
    if (handle.isNull()) rt::throwError(rt::String("Call after termination"));
    return handle;
}

void LuaJIT::loadLibs(rt::Ref<rt::Array> names) {
    (*lua_load_libs)(liveHandle(*this), names ? rt::Dynamic(names) : rt::Dynamic(rt::makeArray()));
}

void LuaJIT::setVars(rt::Dynamic vars) { (*lua_load_context)(liveHandle(*this), vars); }

rt::Dynamic LuaJIT::execute(rt::String script, rt::String chunkName) {
    rt::Dynamic handle = this->handle();
    if (handle.isNull()) {
        reportError(rt::String("Call after termination"));
        return rt::Dynamic();
    }
    try {
        rt::Dynamic result = (*lua_execute)(handle, script, chunkName);
        if (interrupted()) reportInterrupt();
        return result;
    } catch (...) {
        reportFailedCall();
        return rt::Dynamic();
    }
}

rt::Dynamic LuaJIT::call(rt::String name, rt::Ref<rt::Array> args) {
    return (*lua_call_function)(liveHandle(*this), name, args ? rt::Dynamic(args) : rt::Dynamic(rt::makeArray()));
}

// The swap under the lock hands the handle to one caller only, so a second terminate (the
// destructor's, say) finds null and does nothing. lua_block runs outside the lock, so handle()
// callers are not held up by it.
void LuaJIT::terminate() {
    rt::Dynamic handle;
    {
        std::lock_guard<std::mutex> g(handleLock_);
        std::swap(handle, handle_);
    }
    if (!handle.isNull()) (*lua_block)(handle);
}

void LuaJIT::interrupt() {
    // The flag is set before blocking, so a callback or execute that returns from the stopped VM
    // sees it and reports the stop rather than an error.
    interrupted_ = true;
    if (rt::Dynamic handle = this->handle(); !handle.isNull()) (*lua_block)(handle);
}

void LuaJIT::reportInterrupt() {
    // exchange lets only the first caller through, and it marks the stop as reported even when
    // there is no handler to tell.
    if (interruptReported_.exchange(true) || errorHandler_.isNull()) return;
    const rt::Dynamic message("Lua VM stopped");
    rt::callFunction(errorHandler_, rt::Args(&message, 1));
}

// There are three outcomes: an interrupted VM gives the once-only stop message, a live VM gets the
// exception's text as an error, and a terminated one gets nothing.
void LuaJIT::reportFailedCall() {
    if (interrupted()) reportInterrupt();
    // Terminated while the call ran: what it threw is the stop itself, with no VM left to hear it.
    else if (!handle().isNull()) reportError(rt::describeCurrentException());
}

// Calls the VM's global error function with the message; whatever that call throws is traced, not
// passed on.
void LuaJIT::reportError(const rt::String& message) {
    rt::Dynamic handle = this->handle();
    if (handle.isNull()) {
        RT_TRACE(rt::Dynamic("Call after termination"));
        return;
    }
    try {
        (*lua_call_function)(handle, "error", rt::makeArray({message}));
    } catch (...) {
        RT_TRACE(rt::currentExceptionValue());
    }
}

rt::String LuaJIT::get_version() {
    initialize();
    return rt::toString((*lua_get_version)());
}

// A one-off VM with no error handler, so a failure yields null with no handler told; the VM goes
// when its last reference does, and its destructor terminates it.
rt::Dynamic LuaJIT::run(rt::String script, rt::Dynamic vars) {
    auto vm = rt::make<LuaJIT>(rt::Dynamic());
    vm->setVars(vars);
    return vm->execute(script, rt::String());
}

rt::Dynamic LuaJIT::load(rt::String name, int argCount) {
    return rt::Dynamic(rt::loadPrimitive(kModule, name.c_str(), argCount));
}

// The hook is kept in currentHookFunction, which is exposed as a static var, as well as installed
// in the module.
rt::Dynamic LuaJIT::setGlobalHook(rt::Dynamic hook) {
    initialize();
    rt::setStaticValue(currentHookFunction, hook);
    return (*set_global_hook)(hook);
}

RT_REGISTER(LuaJIT, "LuaJIT", [](rt::ClassBuilder<LuaJIT>& b) {
    b.constructor<rt::Dynamic>("errorHandler")
        .method<&LuaJIT::hostCallback>("hostCallback(reference)")
        .method<&LuaJIT::loadLibs>("loadLibs(names)")
        .method<&LuaJIT::setVars>("setVars(vars)")
        .method<&LuaJIT::execute>("execute(script, chunkName)")
        .method<&LuaJIT::call>("call(name, args)")
        .property<&LuaJIT::handle>("handle")
        .method<&LuaJIT::terminate>("terminate")
        .staticMethod<&LuaJIT::get_version>("get_version")
        .staticMethod<&LuaJIT::run>("run(script, vars)")
        .staticMethod<&LuaJIT::load>("load(name, argCount)")
        .staticVar<&LuaJIT::currentHookFunction>("currentHookFunction")
        .staticMethod<&LuaJIT::setGlobalHook>("setGlobalHook(hook)")
        .staticVar<&LuaJIT::lua_create>("lua_create", false)
        .staticVar<&LuaJIT::lua_get_version>("lua_get_version", false)
        .staticVar<&LuaJIT::lua_call_function>("lua_call_function", false)
        .staticVar<&LuaJIT::lua_call_function_from_pointer>("lua_call_function_from_pointer", false)
        .staticVar<&LuaJIT::lua_execute>("lua_execute", false)
        .staticVar<&LuaJIT::lua_block>("lua_block", false)
        .staticVar<&LuaJIT::lua_load_context>("lua_load_context", false)
        .staticVar<&LuaJIT::lua_load_libs>("lua_load_libs", false)
        .staticVar<&LuaJIT::set_global_hook>("set_global_hook", false)
        .staticVar<&LuaJIT::moduleInit>("moduleInit")
        .staticProperty<&LuaJIT::get_version>("version");
});

}  // namespace kestrin
