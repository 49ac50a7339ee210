#pragma once
// Which threads a script may use an object on. The objects the main loop reads as it draws (the
// display list, its graphics and bitmaps) belong to the main thread; containers with no lock of
// their own belong to the first thread that uses one from a script. Every entry of a script into
// an object (a member read, written or called, the object passed to a host call) asks
// `usableHere`, so two threads never work on one such object at once; objects of other classes
// lock what they share themselves.
#include <cstdint>

#include "runtime/core/String.hpp"

namespace rt {

class Class;
class Object;

enum class ThreadUse : uint8_t { AnyThread, MainThread, FirstUser };

namespace detail {
// Read on every entry of a script into an object, modules included: a static slot, so a read
// is one load and no call of the TLS resolver.
extern __thread uint32_t threadTag __attribute__((tls_model("initial-exec")));
uint32_t newThreadTag() noexcept;
}  // namespace detail

// A number for the calling thread, never 0 and never reused.
inline uint32_t currentThreadTag() noexcept {
    const uint32_t tag = detail::threadTag;
    return tag ? tag : detail::newThreadTag();
}
// The main thread's tag follows MainThread::markMainThread.
void markMainThreadTag() noexcept;
bool onMainThreadTag() noexcept;

// Registration (ClassBuilder::threadUse): the rule of `cls` and its subclasses.
void setThreadUse(const Class* cls, ThreadUse use);
// The rule of `cls`: its own or its nearest base class's.
ThreadUse threadUseOf(const Class* cls) noexcept;

// Whether the calling thread may use `object` under `use`; a container no thread used yet becomes
// the calling thread's for as long as it lives.
bool usableHere(const Object& object, ThreadUse use);

// "<class>.<member>: a <class> is used on the main thread only" (or "this <class> belongs to
// another thread"); `member` may be null for an object handed over as a value.
String wrongThreadMessage(const Object& object, ThreadUse use, const char* member);

}  // namespace rt
