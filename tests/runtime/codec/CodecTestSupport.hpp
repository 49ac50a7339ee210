#pragma once
// Small helpers shared by the codec tests: byte buffers from text and calls by name.
#include <string>
#include <vector>

#include "runtime/core/Class.hpp"
#include "runtime/io/Bytes.hpp"
#include "support/ThrownText.hpp"

inline rt::Ref<rt::Bytes> bytesOf(std::string_view text) { return rt::make<rt::Bytes>(text.data(), text.size()); }

inline std::string textOf(const rt::Bytes& bytes) { return std::string(bytes.view()); }

// A static of a registered class, called the way scripts reach it.
template <class... A>
rt::Dynamic callStatic(const char* className, const char* method, const A&... args) {
    rt::Class* c = rt::Class::resolve(className);
    if (!c) rt::throwError(rt::String("no class ") + className);
    const rt::Dynamic list[] = {rt::Dynamic(), rt::Dynamic(args)...};
    return rt::callMethod(rt::Dynamic(c), rt::String(method), rt::Args(list + 1, sizeof...(A)));
}
