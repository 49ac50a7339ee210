#pragma once
// Checks on the arguments the codec classes get from scripts: a missing or wrong value is an
// error naming the call, never a null dereference.
#include "runtime/codec/Digest.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/io/Bytes.hpp"

namespace rt::codec {

inline Bytes& requireBytes(const Ref<Bytes>& bytes, const char* call) {
    if (!bytes) throwError(String(call) + ": Bytes expected");
    return *bytes;
}

inline Bytes& requireBytes(const Dynamic& value, const char* call) {
    Bytes* bytes = value.as<Bytes>();
    if (!bytes) throwError(String(call) + ": Bytes expected");
    return *bytes;
}

inline const String& requireString(const String& text, const char* call) {
    if (text.isNull()) throwError(String(call) + ": String expected");
    return text;
}

// An optional Bool argument: null gives the default.
inline bool optionalBool(const Dynamic& value, bool fallback) { return value.isNull() ? fallback : value.asBool(); }

inline ByteSpan spanOf(const Bytes& bytes) { return {bytes.data(), bytes.size()}; }

}  // namespace rt::codec
