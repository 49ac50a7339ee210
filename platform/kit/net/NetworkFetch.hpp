#pragma once
// The kit's road to "http://" and "https://" addresses. The kit has no HTTP client of its own: the
// networking layer above it installs a fetcher when it is loaded. A fetch reports once, on the
// main thread, from a poll step after the call that started it.
#include <functional>
#include <string_view>

#include "kit/net/URLRequest.hpp"
#include "kit/utils/ByteArray.hpp"

namespace nme {

struct FetchOutcome {
    bool ok = false;
    rt::Ref<ByteArray> bytes;  // the body, when ok
    rt::String error;  // why it failed, otherwise
};

using FetchDone = std::function<void(const FetchOutcome&)>;
// Starts fetching the request's address; returns what stops the fetch early (after which `done`
// may never run).
using NetworkFetcher = std::function<std::function<void()>(const rt::Ref<URLRequest>& request, FetchDone done)>;

void setNetworkFetcher(NetworkFetcher fetcher);
bool hasNetworkFetcher();
// Starts a fetch with the installed fetcher; without one, returns an empty stop function and
// never calls `done`.
std::function<void()> fetchFromNetwork(const rt::Ref<URLRequest>& request, FetchDone done);

bool isNetworkAddress(std::string_view url);

}  // namespace nme
