#pragma once
// Which threads a script may use an object on. The objects the main loop reads as it draws (the
// display list, its graphics and bitmaps) belong to the main thread; an object of plain fields
// with no lock belongs to the first thread that uses it from a script; only classes that lock
// what they share (threads, locks, queues, connections) or hold nothing that changes are used
// from any thread. Every entry of a script into an object (a member read, written or called, the
// object passed to a host call) asks `usableHere`, so two threads never work on one such object
// at once.
#include <cstdint>

#include "runtime/core/String.hpp"

namespace rt {

class Class;
class Object;

// FirstUser is the rule of every class that declares none; MainThread and FirstUser pass to
// subclasses, AnyThread does not: it is a promise about the fields of the class that makes it,
// and a subclass with fields of its own makes it again or is used by one thread.
enum class ThreadUse : uint8_t { AnyThread, MainThread, FirstUser };

// For objects claimed together rather than one by one (the nodes of one tree): whether the thread
// `tag` may use `object`, claiming it and whatever goes with it when nobody has.
using Claimer = bool (*)(const Object& object, uint32_t tag);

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

// Registration (ClassBuilder::threadUse), as the class is built: the rule of `cls` (and of its
// subclasses, but for AnyThread), and for FirstUser how its objects are claimed.
void setThreadUse(const Class* cls, ThreadUse use, Claimer claimer = nullptr);
// The rule of `cls`: its own, or its nearest base class's MainThread or FirstUser, or FirstUser.
ThreadUse threadUseOf(const Class* cls) noexcept;

// Whether the calling thread may use `object` under `use`; an object no thread used yet becomes
// the calling thread's for as long as it lives.
bool usableHere(const Object& object, ThreadUse use);
// The claim of one object alone, for itself: what a class with no claimer of its own gets.
bool claimAlone(const Object& object, uint32_t tag) noexcept;

// "<class>.<member>: a <class> is used on the main thread only" (or "this <class> belongs to
// another thread"); `member` may be null for an object handed over as a value.
String wrongThreadMessage(const Object& object, ThreadUse use, const char* member);

}  // namespace rt
