#include "runtime/core/ThreadUse.hpp"

#include <array>
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "runtime/core/Class.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Object.hpp"

namespace rt {

namespace detail {

__thread uint32_t threadTag __attribute__((tls_model("initial-exec"))) = 0;

uint32_t newThreadTag() noexcept {
    static std::atomic<uint32_t> next{1};
    threadTag = next.fetch_add(1, std::memory_order_relaxed);
    return threadTag;
}

}  // namespace detail

namespace {

std::atomic<uint32_t> mainThreadTag{0};

// The few classes with a rule, appended as they register and never removed: read without a lock.
struct RuledClass {
    std::atomic<const Class*> cls{nullptr};
    ThreadUse use = ThreadUse::AnyThread;
};
constexpr size_t kMaxRuled = 32;
std::array<RuledClass, kMaxRuled> ruled;
std::atomic<size_t> ruledCount{0};
std::mutex ruling;

ThreadUse ownRule(const Class* cls) noexcept {
    const size_t n = ruledCount.load(std::memory_order_acquire);
    for (size_t i = 0; i < n; ++i)
        if (ruled[i].cls.load(std::memory_order_relaxed) == cls) return ruled[i].use;
    return ThreadUse::AnyThread;
}

// The thread each container in use belongs to. An entry outlives its object only until the
// address comes back: its weak link tells a stale entry from a live one.
struct Claim {
    WeakRef<Object> object;
    uint32_t tag;
};
struct ClaimShard {
    std::mutex lock;
    std::unordered_map<const Object*, Claim> claims;
    size_t sweepAt = 64;
};
std::array<ClaimShard, 16> claimShards;

bool claim(const Object& object, uint32_t tag) {
    ClaimShard& shard = claimShards[(reinterpret_cast<uintptr_t>(&object) >> 4) % claimShards.size()];
    std::lock_guard<std::mutex> g(shard.lock);
    auto it = shard.claims.find(&object);
    if (it != shard.claims.end() && !it->second.object.expired()) return it->second.tag == tag;
    if (shard.claims.size() >= shard.sweepAt) {
        for (auto at = shard.claims.begin(); at != shard.claims.end();)
            at = at->second.object.expired() ? shard.claims.erase(at) : std::next(at);
        shard.sweepAt = std::max<size_t>(64, shard.claims.size() * 2);
        it = shard.claims.find(&object);
    }
    Claim fresh{WeakRef<Object>(const_cast<Object*>(&object)), tag};
    if (it != shard.claims.end()) it->second = std::move(fresh);
    else shard.claims.emplace(&object, std::move(fresh));
    return true;
}

}  // namespace

void markMainThreadTag() noexcept { mainThreadTag.store(currentThreadTag(), std::memory_order_relaxed); }

bool onMainThreadTag() noexcept { return currentThreadTag() == mainThreadTag.load(std::memory_order_relaxed); }

// The thread that loads the runtime is the main thread until MainThread::markMainThread says otherwise.
[[maybe_unused]] static const bool mainThreadTagged = (markMainThreadTag(), true);

void setThreadUse(const Class* cls, ThreadUse use) {
    std::lock_guard<std::mutex> g(ruling);
    const size_t n = ruledCount.load(std::memory_order_relaxed);
    if (n == kMaxRuled) throw Thrown(Dynamic(String("Too many classes with a thread rule")));
    ruled[n].use = use;
    ruled[n].cls.store(cls, std::memory_order_relaxed);
    ruledCount.store(n + 1, std::memory_order_release);
}

ThreadUse threadUseOf(const Class* cls) noexcept {
    if (ruledCount.load(std::memory_order_acquire) == 0) return ThreadUse::AnyThread;
    for (; cls; cls = cls->superClass())
        if (ThreadUse use = ownRule(cls); use != ThreadUse::AnyThread) return use;
    return ThreadUse::AnyThread;
}

bool usableHere(const Object& object, ThreadUse use) {
    switch (use) {
        case ThreadUse::AnyThread:
            return true;
        case ThreadUse::MainThread:
            return onMainThreadTag();
        case ThreadUse::FirstUser:
            return claim(object, currentThreadTag());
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
