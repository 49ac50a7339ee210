/*
 * Keeps each class's thread rule and decides, on each entry of a script into an object, whether
 * the calling thread may use it. setThreadUse records rules in a map under a mutex. ruleOf
 * resolves a class once against that map and caches the result in a fixed open-addressed table,
 * which later lookups probe without the lock. usableHere then compares the calling thread's tag
 * with the main thread's tag, or with the object's user thread, which is claimed through the
 * class's claimer or through claimAlone.
 */
#include "runtime/core/ThreadUse.hpp"

#include <array>
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "runtime/core/Class.hpp"
#include "runtime/core/Object.hpp"

namespace rt {

namespace detail {

__thread uint32_t threadTag __attribute__((tls_model("initial-exec"))) = 0;

// Tags count up from 1, leaving 0 to mean that a thread is not tagged yet; the relaxed add only
// has to hand out distinct numbers.
uint32_t newThreadTag() noexcept {
    static std::atomic<uint32_t> next{1};
    threadTag = next.fetch_add(1, std::memory_order_relaxed);
    return threadTag;
}

}  // namespace detail

namespace {

std::atomic<uint32_t> mainThreadTag{0};

struct Rule {
    ThreadUse use = ThreadUse::FirstUser;
    Claimer claimer = nullptr;
};

// The rules as registered, read only to resolve a class the first time.
std::mutex ruling;
std::unordered_map<const Class*, Rule>& declared() {
    static auto* rules = new std::unordered_map<const Class*, Rule>;  // outlives every object
    return *rules;
}

// Each class's rule once resolved, read without a lock on every new object a script sees: slots
// are filled once and never emptied, the class written last.
struct Resolved {
    std::atomic<const Class*> cls{nullptr};
    std::atomic<ThreadUse> use{ThreadUse::FirstUser};
    std::atomic<Claimer> claimer{nullptr};
};
constexpr size_t kSlots = 4096;
std::array<Resolved, kSlots> resolved;

// Drops the low four bits of the address, multiplies, and keeps the top 12 of the 64 bits, which
// gives a start slot from 0 to 4095, one for each of the kSlots entries.
size_t slotOf(const Class* cls) { return (reinterpret_cast<uintptr_t>(cls) >> 4) * 0x9E3779B97F4A7C15ull >> 52; }

// Precedence is the class's own rule, then AnyThread for an enumeration, then the nearest base
// with MainThread or FirstUser, else FirstUser. A base with AnyThread is passed over, so C under B
// (AnyThread) under A (MainThread) gets MainThread.
Rule resolveLocked(const Class* cls) {
    auto& rules = declared();
    if (auto own = rules.find(cls); own != rules.end()) return own->second;
    // Enumeration values hold nothing that changes.
    if (cls->isEnum()) return {ThreadUse::AnyThread, nullptr};
    for (const Class* base = cls->superClass(); base; base = base->superClass())
        if (auto it = rules.find(base); it != rules.end() && it->second.use != ThreadUse::AnyThread) return it->second;
    return {};
}

// Linear probing from the class's slot; an empty slot ends the search because slots are never
// emptied and a class takes the first free slot of its run. The acquire load pairs with the
// release store of cls in ruleOf, so the use and claimer read after it are the ones written before
// it.
const Resolved* findResolved(const Class* cls) noexcept {
    for (size_t i = slotOf(cls), n = 0; n < kSlots; i = (i + 1) % kSlots, ++n) {
        const Class* at = resolved[i].cls.load(std::memory_order_acquire);
        if (at == cls) return &resolved[i];
        if (!at) return nullptr;
    }
    return nullptr;
}

Rule ruleOf(const Class* cls) noexcept {
    if (!cls) return {};
    if (const Resolved* r = findResolved(cls))
        return {r->use.load(std::memory_order_relaxed), r->claimer.load(std::memory_order_relaxed)};
    std::lock_guard<std::mutex> g(ruling);
    const Rule rule = resolveLocked(cls);
    // Probes again under the lock, because another thread may have placed the class since
    // findResolved missed.
    for (size_t i = slotOf(cls), n = 0; n < kSlots; i = (i + 1) % kSlots, ++n) {
        const Class* at = resolved[i].cls.load(std::memory_order_relaxed);
        if (at == cls) break;  // resolved meanwhile
        if (at) continue;
        resolved[i].use.store(rule.use, std::memory_order_relaxed);
        resolved[i].claimer.store(rule.claimer, std::memory_order_relaxed);
        resolved[i].cls.store(cls, std::memory_order_release);
        break;
    }
    return rule;  // a full table resolves under the lock every time
}

}  // namespace

void markMainThreadTag() noexcept { mainThreadTag.store(currentThreadTag(), std::memory_order_relaxed); }

bool onMainThreadTag() noexcept { return currentThreadTag() == mainThreadTag.load(std::memory_order_relaxed); }

// The thread that loads the runtime is the main thread until MainThread::markMainThread says otherwise.
[[maybe_unused]] static const bool mainThreadTagged = (markMainThreadTag(), true);

// Replaces any earlier rule; a slot already cached for the class is updated in place.
void setThreadUse(const Class* cls, ThreadUse use, Claimer claimer) {
    std::lock_guard<std::mutex> g(ruling);
    declared()[cls] = Rule{use, claimer};
    // A class is built before any of its objects: a resolution made before is its own only.
    for (size_t i = slotOf(cls), n = 0; n < kSlots; i = (i + 1) % kSlots, ++n) {
        const Class* at = resolved[i].cls.load(std::memory_order_relaxed);
        if (!at) break;
        if (at != cls) continue;
        resolved[i].use.store(use, std::memory_order_relaxed);
        resolved[i].claimer.store(claimer, std::memory_order_relaxed);
        break;
    }
}

ThreadUse threadUseOf(const Class* cls) noexcept { return ruleOf(cls).use; }

// Only an unowned object (user thread 0) can be taken. If two threads race, the compare-exchange
// lets one win, and the other fails unless the winner was itself.
bool claimAlone(const Object& object, uint32_t tag) noexcept {
    std::atomic<uint32_t>& user = object.userThread();
    uint32_t was = user.load(std::memory_order_relaxed);
    if (was == tag) return true;
    if (was != 0) return false;
    return user.compare_exchange_strong(was, tag, std::memory_order_relaxed) || was == tag;
}

bool usableHere(const Object& object, ThreadUse use) {
    switch (use) {
        case ThreadUse::AnyThread:
            return true;
        case ThreadUse::MainThread:
            return onMainThreadTag();
        case ThreadUse::FirstUser: {
            const uint32_t tag = currentThreadTag();
            if (object.userThread().load(std::memory_order_relaxed) == tag) return true;
            const Claimer claimer = ruleOf(object.getClass()).claimer;
            return claimer ? claimer(object, tag) : claimAlone(object, tag);
        }
    }
    return true;
}

String wrongThreadMessage(const Object& object, ThreadUse use, const char* member) {
    const Class* cls = object.getClass();
    const std::string name = cls ? cls->name().str() : std::string("object");
    std::string text = member && *member ? name + "." + member + ": " : name + ": ";
    if (use == ThreadUse::MainThread) text += "a " + name + " is used on the main thread only";
    else text += "this " + name + " belongs to another thread";
    return String(text);
}

}  // namespace rt
