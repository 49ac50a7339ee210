#pragma once
// Callable values with an arity and an identity.
#include <functional>
#include <span>
#include <vector>

#include "runtime/core/Dynamic.hpp"

namespace rt {

using Args = std::span<const Dynamic>;

class Function : public Object {
public:
    static constexpr int kVariadic = -1;
    explicit Function(int arity) : arity_(arity) {}
    int arity() const { return arity_; }

    virtual Dynamic call(Args args) = 0;
    Dynamic operator()() { return call({}); }
    template <class... A>
    Dynamic operator()(const A&... a) {
        const Dynamic list[] = {Dynamic(a)...};
        return call(Args(list, sizeof...(A)));
    }

    Class* getClass() const override;
    String toString() const override { return String("#function"); }
    // Two function values are equal when they are the same function, the same method bound to
    // the same object, or stand for the same foreign function.
    bool equalsObject(const Object& other) const override;
    // What decides identity; by default the function object itself.
    virtual const Object* identity() const { return this; }
    virtual bool sameIdentity(const Function& other) const { return identity() == other.identity(); }

    // How the function is called, for the reference: "(s: String, pos: Int): String"; null when
    // not written. The text outlives the function.
    const char* signature() const { return signature_; }
    void setSignature(const char* text) { signature_ = text; }

private:
    int arity_;
    const char* signature_ = nullptr;
};

using NativeFn = std::function<Dynamic(Args)>;

// A function made from C++ code; identity is the object itself.
class NativeFunction : public Function {
public:
    NativeFunction(int arity, NativeFn fn) : Function(arity), fn_(std::move(fn)) {}
    Dynamic call(Args args) override { return fn_(args); }

private:
    NativeFn fn_;
};

inline Ref<Function> makeFunction(int arity, NativeFn fn) { return make<NativeFunction>(arity, std::move(fn)); }

// Reads argument i, null when the call passed fewer.
inline const Dynamic& arg(Args args, size_t i) {
    static const Dynamic none;
    return i < args.size() ? args[i] : none;
}

}  // namespace rt
