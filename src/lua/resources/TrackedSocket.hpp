#pragma once
// What LuaSocket and LuaSSLSocket add to their socket class: `_closed` and the two hooks through
// which the creating session lists the socket while it is open. The hooks run on the thread that
// connects, binds or closes; an error a hook throws reaches that caller after the operation.
#include <atomic>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/net/Socket.hpp"

namespace kestrin::lua {

template <class Base>
class TrackedSocket : public Base {
public:
    // "_closed": until a connect or bind succeeds, and again from the first close. Closers on two
    // threads race for it; only the one that turns it on runs the hook.
    std::atomic<bool> closed{true};
    rt::Dynamic onConnectSocket;  // "__onConnectSocket": function(socket)
    rt::Dynamic onCloseSocket;    // "__onCloseSocket": function(socket)

    void connect(const rt::Dynamic& host, int port) override {
        Base::connect(host, port);
        opened();
    }
    void bind(const rt::Dynamic& host, int port) override {
        Base::bind(host, port);
        opened();
    }
    void close() override {
        const bool wasClosed = closed.exchange(true);
        // Never opened (or closed before): no hook, but the native socket is still let go.
        Base::close();
        if (!wasClosed) notify(onCloseSocket);
    }

private:
    void opened() {
        closed = false;
        notify(onConnectSocket);
    }
    void notify(const rt::Dynamic& hook) {
        if (hook.isNull()) return;
        const rt::Dynamic self(static_cast<rt::Object*>(this));
        rt::callFunction(hook, rt::Args(&self, 1));
    }
};

// The members by the names scripts and sessions use. Statics are not inherited, so the wait on
// several sockets is named again, where scripts reach the class.
template <class T>
void describeTrackedSocket(rt::ClassBuilder<T>& b) {
    b.template staticMethod<&rt::Socket::select>("select(read, write, others, timeout)")
        .property("_closed", [](T& self) { return rt::Dynamic(self.closed.load()); },
               [](T& self, const rt::Dynamic& v) { self.closed = v.asBool(); })
        .template field<&T::onConnectSocket>("__onConnectSocket")
        .template field<&T::onCloseSocket>("__onCloseSocket");
}

}  // namespace kestrin::lua
