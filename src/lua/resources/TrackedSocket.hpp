#pragma once
// What LuaSocket and LuaSSLSocket add to their socket class: `_closed` and the two hooks through
// which the creating session lists the socket while it is open. The hooks run on the thread that
// connects, binds or closes; an error a hook throws reaches that caller after the operation.
#include <atomic>
#include <mutex>
#include <utility>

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
    rt::Dynamic onCloseSocket;  // "__onCloseSocket": function(socket)

    // The session drops the hooks at its end while another thread may be closing the socket:
    // a hook is read and replaced under a lock, and runs from a reference of its own.
    rt::Dynamic hook(const rt::Dynamic& which) const {
        std::lock_guard<std::mutex> g(hooksLock_);
        return which;
    }
    void setHook(rt::Dynamic& which, const rt::Dynamic& value) {
        rt::Dynamic old;
        {
            std::lock_guard<std::mutex> g(hooksLock_);
            old = std::exchange(which, value);
        }
    }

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
        // Never opened (or closed before): no hook, but the native socket is still released.
        Base::close();
        if (!wasClosed) notify(onCloseSocket);
    }

private:
    mutable std::mutex hooksLock_;

    void opened() {
        closed = false;
        notify(onConnectSocket);
    }
    void notify(const rt::Dynamic& which) {
        const rt::Dynamic run = hook(which);
        if (run.isNull()) return;
        const rt::Dynamic self(static_cast<rt::Object*>(this));
        rt::callFunction(run, rt::Args(&self, 1));
    }
};

// The members by the names scripts and sessions use. Statics are not inherited, so the wait on
// several sockets is named again, where scripts reach the class.
template <class T>
void describeTrackedSocket(rt::ClassBuilder<T>& b) {
    // Closed from any thread, as its socket; the hooks are read and replaced under their lock.
    b.threadUse(rt::ThreadUse::AnyThread);
    b.template staticMethod<&rt::Socket::select>("select(read, write, others, timeout)")
        .property(
            "_closed", [](T& self) { return rt::Dynamic(self.closed.load()); },
            [](T& self, const rt::Dynamic& v) { self.closed = v.asBool(); })
        .property(
            "__onConnectSocket", [](T& self) { return self.hook(self.onConnectSocket); },
            [](T& self, const rt::Dynamic& v) { self.setHook(self.onConnectSocket, v); })
        .property(
            "__onCloseSocket", [](T& self) { return self.hook(self.onCloseSocket); },
            [](T& self, const rt::Dynamic& v) { self.setHook(self.onCloseSocket, v); });
}

}  // namespace kestrin::lua
