#pragma once
// What the Lua tests share: a small registered host class, a VM whose error handler keeps the
// messages, and a capture of traced values.
#include <mutex>
#include <string>
#include <vector>

#include "lua/LuaJIT.hpp"

using kestrin::LuaJIT;
#include "runtime/core/Class.hpp"
#include "runtime/core/Trace.hpp"

namespace luatest {

class Probe : public rt::Object {
    RT_CLASS(Probe)
public:
    explicit Probe(int count = 0) : count(count) {}
    int count = 0;
    int id = 7;
    rt::String tag;
    rt::String get_label() const { return label_; }
    void set_label(rt::String label) { label_ = std::move(label); }
    int add(int a, int b) { return a + b; }
    rt::Dynamic take(rt::Dynamic value) { return value; }
    // -1 when no array arrives.
    int length(rt::Ref<rt::Array> items) { return items ? int(items->length()) : -1; }
    static rt::Ref<Probe> create(int count) { return rt::make<Probe>(count); }

private:
    rt::String label_ = "none";
};

// Keeps what the error handler receives; safe to call from any thread.
class Errors {
public:
    rt::Dynamic handler();
    std::vector<std::string> messages() const;

private:
    mutable std::mutex lock_;
    std::vector<std::string> messages_;
};

// Replaces the trace function while it lives and keeps the traced texts.
class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();
    std::vector<std::string> lines() const;

private:
    mutable std::mutex lock_;
    std::vector<std::string> lines_;
    rt::TraceFunction previous_;
};

// A VM with the standard libraries and an error handler that keeps the messages.
struct TestVm {
    TestVm();
    rt::Dynamic run(const std::string& chunk);  // chunk name "test"
    Errors errors;
    rt::Ref<LuaJIT> vm;
};

rt::Ref<rt::Function> fn(int arity, rt::NativeFn body);

}  // namespace luatest
