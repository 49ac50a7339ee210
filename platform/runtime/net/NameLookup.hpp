#pragma once
// Name look-ups (getaddrinfo, getnameinfo) run on a few threads of their own, so a name service
// that never answers holds one of those and never its caller: the caller's wait lets go of the
// VMs it holds and ends with the stop error when one is stopped, or at its time limit. An answer
// that comes after its caller left is dropped where it arrives.
#include <netinet/in.h>

#include <optional>
#include <string>

namespace rt::net {

// The most look-ups that wait on the name service at once; later ones queue behind them.
inline constexpr int kLookupThreads = 4;

// The IPv4 address of `name`; nothing when the name service knows none, or when `timeoutMs`
// (< 0: no limit) passed first.
std::optional<in_addr> lookUpIPv4(const std::string& name, int timeoutMs = -1);
// The name registered for `address`; nothing when there is none.
std::optional<std::string> lookUpName(in_addr address);

}  // namespace rt::net
