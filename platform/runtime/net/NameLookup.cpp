#include "runtime/net/NameLookup.hpp"

#include <netdb.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "runtime/core/Blocking.hpp"

namespace rt::net {

namespace {

// One look-up, shared by its caller and the thread that runs it: whichever releases it last frees
// it.
struct Lookup {
    std::function<void()> work;  // fills the caller's answer; runs without `lock`
    std::mutex lock;
    std::condition_variable answered;
    bool done = false;  // under `lock`
    bool abandoned = false;  // under `lock`: the caller left, the work need not run
};

class LookupThreads {
public:
    void add(std::shared_ptr<Lookup> lookup) {
        std::lock_guard<std::mutex> g(lock_);
        queue_.push_back(std::move(lookup));
        // Each queued look-up needs an idle thread: one held by a silent name service is not.
        if (int(queue_.size()) > idle_ && threads_ < kLookupThreads) {
            ++threads_;
            std::thread([this] { serve(); }).detach();
        } else {
            ready_.notify_one();
        }
    }

private:
    void serve() {
        std::unique_lock<std::mutex> g(lock_);
        for (;;) {
            ++idle_;
            // A thread nobody needed for a while ends, so that a run leaves none behind.
            const bool work = ready_.wait_for(g, std::chrono::seconds(2), [this] { return !queue_.empty(); });
            --idle_;
            if (!work) {
                --threads_;
                return;
            }
            std::shared_ptr<Lookup> lookup = std::move(queue_.front());
            queue_.pop_front();
            g.unlock();
            run(*lookup);
            lookup.reset();
            g.lock();
        }
    }

    static void run(Lookup& lookup) {
        {
            std::lock_guard<std::mutex> g(lookup.lock);
            if (lookup.abandoned) return;
        }
        lookup.work();
        {
            std::lock_guard<std::mutex> g(lookup.lock);
            lookup.done = true;
        }
        lookup.answered.notify_all();
    }

    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<std::shared_ptr<Lookup>> queue_;
    int threads_ = 0;
    int idle_ = 0;
};

// Never destroyed: its threads may still wait on a name service when the process ends.
LookupThreads& lookupThreads() {
    static LookupThreads* threads = new LookupThreads;
    return *threads;
}

}  // namespace

// Registers a look-up's wait with its owner's cancel for as long as it waits.
class CancellableWait {
public:
    CancellableWait(LookupCancel* cancel, std::mutex& lock, std::condition_variable& answered)
        : cancel_(cancel), waiter_(lock, answered) {
        if (!cancel_) return;
        std::lock_guard<std::mutex> g(cancel_->lock_);
        if (cancel_->cancelled_) waiter_.wake();
        else cancel_->waiting_ = &waiter_;
    }
    ~CancellableWait() {
        if (!cancel_) return;
        std::lock_guard<std::mutex> g(cancel_->lock_);
        if (cancel_->waiting_ == &waiter_) cancel_->waiting_ = nullptr;
    }
    CancellableWait(const CancellableWait&) = delete;
    CancellableWait& operator=(const CancellableWait&) = delete;
    bool cancelled() const { return waiter_.stopped(); }

private:
    LookupCancel* cancel_;
    StopWaiter waiter_;
};

void LookupCancel::cancel() {
    std::lock_guard<std::mutex> g(lock_);
    cancelled_ = true;
    if (waiting_) waiting_->wake();
}

bool LookupCancel::cancelled() {
    std::lock_guard<std::mutex> g(lock_);
    return cancelled_;
}

namespace {

// Runs `work` on a look-up thread and waits for it; false when the time limit passed first or
// `cancel` ended the wait. Throws the stop error when a VM the caller holds is stopped meanwhile.
bool runLookup(std::function<void()> work, int timeoutMs, LookupCancel* cancel = nullptr) {
    auto lookup = std::make_shared<Lookup>();
    lookup->work = std::move(work);
    BlockingRegion region(lookup->lock, lookup->answered);
    CancellableWait cancellable(cancel, lookup->lock, lookup->answered);
    if (cancellable.cancelled()) return false;
    lookupThreads().add(lookup);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    {
        std::unique_lock<std::mutex> g(lookup->lock);
        auto over = [&] { return lookup->done || region.stopped() || cancellable.cancelled(); };
        const bool ended =
            timeoutMs < 0 ? (lookup->answered.wait(g, over), true) : lookup->answered.wait_until(g, deadline, over);
        if (lookup->done) return true;
        lookup->abandoned = true;
        if (!ended) return false;
    }
    region.throwIfStopped();
    return false;
}

}  // namespace

std::optional<in_addr> lookUpIPv4(const std::string& name, int timeoutMs, LookupCancel* cancel) {
    // The answer outlives this call when the caller leaves before it comes.
    auto answer = std::make_shared<std::optional<in_addr>>();
    const bool answered = runLookup(
        [answer, name] {
            addrinfo hints{};
            hints.ai_family = AF_INET;
            hints.ai_socktype = SOCK_STREAM;
            addrinfo* found = nullptr;
            if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0) return;
            if (found) *answer = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
            freeaddrinfo(found);
        },
        timeoutMs, cancel);
    return answered ? *answer : std::nullopt;
}

std::optional<std::string> lookUpName(in_addr address) {
    auto answer = std::make_shared<std::optional<std::string>>();
    runLookup(
        [answer, address] {
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_addr = address;
            char name[NI_MAXHOST];
            if (getnameinfo(reinterpret_cast<sockaddr*>(&sa), sizeof sa, name, sizeof name, nullptr, 0, NI_NAMEREQD) ==
                0)
                *answer = std::string(name);
        },
        -1);
    return *answer;
}

}  // namespace rt::net
