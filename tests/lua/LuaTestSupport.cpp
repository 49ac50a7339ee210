/*
 * Registers Probe's constructor and members under the name lua.test.Probe, and implements the
 * shared helpers. fn wraps a native body as a host function. Errors and TraceCapture each append
 * texts under their own mutex, so callbacks from any thread may add to them. TestVm builds a
 * LuaJIT VM whose error handler feeds its Errors. A TraceCapture restores the previous trace
 * function when destroyed.
 */
#include "LuaTestSupport.hpp"

#include "runtime/core/ClassBuilder.hpp"

RT_REGISTER(luatest::Probe, "lua.test.Probe", [](rt::ClassBuilder<luatest::Probe>& b) {
    b.constructor<int>()
        .field<&luatest::Probe::count>("count")
        .readOnlyField<&luatest::Probe::id>("id")
        .field<&luatest::Probe::tag>("tag")
        .property<&luatest::Probe::get_label, &luatest::Probe::set_label>("label")
        .method<&luatest::Probe::add>("add")
        .method<&luatest::Probe::take>("take")
        .method<&luatest::Probe::length>("length")
        .staticMethod<&luatest::Probe::create>("create")
        .constant("MAX", 10);
});

namespace luatest {

rt::Ref<rt::Function> fn(int arity, rt::NativeFn body) { return rt::makeFunction(arity, std::move(body)); }

// The lambda keeps `this`, so the Errors must exist whenever the handler runs; in TestVm, `errors`
// is declared before `vm` and is therefore destroyed after it. The handler gives null after
// storing the message.
rt::Dynamic Errors::handler() {
    return fn(1, [this](rt::Args a) {
        std::lock_guard<std::mutex> g(lock_);
        messages_.push_back(rt::toString(rt::arg(a, 0)).str());
        return rt::Dynamic();
    });
}

std::vector<std::string> Errors::messages() const {
    std::lock_guard<std::mutex> g(lock_);
    return messages_;
}

TraceCapture::TraceCapture() {
    previous_ = rt::setTrace([this](const rt::Dynamic& v, const rt::PosInfos*) {
        std::lock_guard<std::mutex> g(lock_);
        lines_.push_back(rt::toString(v).str());
    });
}

TraceCapture::~TraceCapture() { rt::setTrace(previous_); }

std::vector<std::string> TraceCapture::lines() const {
    std::lock_guard<std::mutex> g(lock_);
    return lines_;
}

TestVm::TestVm() {
    vm = rt::make<LuaJIT>(errors.handler());
    vm->loadLibs(rt::makeArray({"base", "debug", "io", "math", "os", "package", "string", "table", "bit"}));
}

rt::Dynamic TestVm::run(const std::string& chunk) { return vm->execute(rt::String(chunk), rt::String("test")); }

}  // namespace luatest
