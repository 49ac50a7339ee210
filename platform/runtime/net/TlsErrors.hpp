#pragma once
// The text of an mbed TLS error code.
#include "runtime/core/String.hpp"

namespace rt::net {

String tlsErrorText(int code);

}  // namespace rt::net
