#pragma once
// How the socket server's threads catch what their steps throw, which failures they keep quiet
// about, and how they trace. Used by ThreadSocketServer only.
#include <functional>

#include "net/ThreadSocketServer.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Trace.hpp"
#include "runtime/io/IoError.hpp"

namespace kestrin::net::server {

struct HandledError {
    rt::Dynamic error;
    ThreadSocketServer::Stack stack;
};
// Inside a catch block: the value being handled and the stack captured where it was thrown.
inline HandledError handledError() {
    try {
        throw;
    } catch (const rt::Thrown& t) {
        return {t.value(), t.stack()};
    } catch (...) {
        return {rt::currentExceptionValue(), {}};
    }
}

// End of input and the I/O error values mean the connection is gone; they are not reported.
inline bool isQuietReadFailure(const rt::Dynamic& e) {
    if (rt::io::isEof(e)) return true;
    auto* v = e.as<rt::EnumValue>();
    return v && v->enumClass() == rt::io::errorEnum();
}

inline void ignoringFailure(const std::function<void()>& fn) {
    try {
        fn();
    } catch (...) {}
}

inline void traceFrom(const char* method, const char* text) {
    const rt::PosInfos pos{"ThreadSocketServer.cpp", 0, "ThreadSocketServer", method};
    rt::trace(rt::Dynamic(text), &pos);
}

}  // namespace kestrin::net::server
