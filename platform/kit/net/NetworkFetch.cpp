/*
 * Holds one process-wide fetcher under a mutex; fetchFromNetwork copies it out and starts the
 * fetch through that copy.
 */
#include "kit/net/NetworkFetch.hpp"

#include <mutex>

namespace nme {

namespace {

struct Slot {
    std::mutex lock;
    NetworkFetcher fetcher;
};

Slot& slot() {
    static Slot s;
    return s;
}

}  // namespace

void setNetworkFetcher(NetworkFetcher fetcher) {
    std::lock_guard<std::mutex> g(slot().lock);
    slot().fetcher = std::move(fetcher);
}

bool hasNetworkFetcher() {
    std::lock_guard<std::mutex> g(slot().lock);
    return bool(slot().fetcher);
}

std::function<void()> fetchFromNetwork(const rt::Ref<URLRequest>& request, FetchDone done) {
    NetworkFetcher fetcher;
    {
        std::lock_guard<std::mutex> g(slot().lock);
        // Copied under the lock and then called outside it, so a fetcher may call
        // setNetworkFetcher or hasNetworkFetcher without blocking on this mutex.
        fetcher = slot().fetcher;
    }
    if (!fetcher) return {};
    return fetcher(request, std::move(done));
}

bool isNetworkAddress(std::string_view url) { return url.substr(0, 7) == "http://" || url.substr(0, 7) == "https:/"; }

}  // namespace nme
