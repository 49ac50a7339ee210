#pragma once
// Name look-ups (getaddrinfo, getnameinfo) run on a few threads of their own, so a name service
// that never answers holds one of those and never its caller: the caller's wait releases the
// VMs it holds and ends with the stop error when one is stopped, or at its time limit. An answer
// that comes after its caller left is dropped where it arrives.
#include <netinet/in.h>

#include <mutex>
#include <optional>
#include <string>

#include "runtime/core/Blocking.hpp"

namespace rt::net {

// The most look-ups that wait on the name service at once; later ones queue behind them.
inline constexpr int kLookupThreads = 4;

// Lets another thread end the look-ups of one owner (a socket whose connection is given up): the
// wait under way and every later one end at once, as if the name service knew no address.
class LookupCancel {
public:
    void cancel();
    bool cancelled();

private:
    friend class CancellableWait;
    std::mutex lock_;
    bool cancelled_ = false;  // under `lock_`
    StopWaiter* waiting_ = nullptr;  // under `lock_`: the wait under way
};

// The IPv4 address of `name`; nothing when the name service knows none, when `timeoutMs` (< 0: no
// limit) passed first, or when `cancel` (may be null) was cancelled.
std::optional<in_addr> lookUpIPv4(const std::string& name, int timeoutMs = -1, LookupCancel* cancel = nullptr);
// The name registered for `address`; nothing when there is none.
std::optional<std::string> lookUpName(in_addr address);

}  // namespace rt::net
