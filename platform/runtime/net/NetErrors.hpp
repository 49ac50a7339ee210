#pragma once
// How socket failures reach scripts: end of input is Eof, an expired wait or a would-block is
// the I/O error Blocked, anything else is Custom carrying the system's text.
#include "runtime/core/String.hpp"
#include "runtime/net/SocketDescriptor.hpp"

namespace rt::net {

String systemErrorText(int err);

[[noreturn]] void throwSocketClosed();
// Throws the error that stands for a result that is not Done.
[[noreturn]] void throwIoResult(const IoResult& result);

// Seconds as the runtime passes them (Float, null for no limit) to a poll timeout in ms (-1: none).
int timeoutToMillis(double seconds);

}  // namespace rt::net
