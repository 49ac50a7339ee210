#include "kit3d/loaders/misc/ResourceFetch.hpp"

#include <memory>
#include <thread>

#include "kit/net/NetworkFetch.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/io/File.hpp"
#include "runtime/thread/MainThread.hpp"

namespace away3d {

namespace {

using Done = std::function<void(const FetchedResource&)>;

// Only a regular file within the read limit: a device has no end, a folder no bytes, and a
// name with a NUL byte would open another file.
FetchedResource readFile(std::string path) {
    FetchedResource out;
    if (path.rfind("file://", 0) == 0) path = path.substr(7);
    if (path.empty()) {
        out.error = "cannot read " + path;
        return out;
    }
    try {
        const rt::Ref<rt::Bytes> bytes = rt::File::getRegularBytes(rt::String(path));
        out.bytes.assign(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        out.ok = true;
    } catch (const rt::Thrown& e) {
        out.error = "cannot read " + path + " (" + rt::toString(e.value()).str() + ")";
    }
    return out;
}

void later(std::shared_ptr<Done> done, FetchedResource outcome) {
    rt::MainThread::post([done = std::move(done), outcome = std::move(outcome)] { (*done)(outcome); });
}

}  // namespace

void fetchResource(const rt::Ref<nme::URLRequest>& request, Done done) {
    const std::string url = request && !request->url.isNull() ? request->url.str() : std::string();
    // The callback holds script objects: only the main thread copies or drops it.
    auto shared = std::make_shared<Done>(std::move(done));
    if (!nme::isNetworkAddress(url)) {
        std::thread([url, shared]() mutable { later(std::move(shared), readFile(url)); }).detach();
        return;
    }
    if (!nme::hasNetworkFetcher()) {
        later(std::move(shared), FetchedResource{false, {}, "cannot read " + url + " (no network access)"});
        return;
    }
    nme::fetchFromNetwork(request, [shared, url](const nme::FetchOutcome& outcome) {
        FetchedResource got;
        if (outcome.ok && outcome.bytes) {
            const auto& body = outcome.bytes->buffer();
            got.ok = true;
            got.bytes.assign(body.begin(), body.end());
        } else {
            got.error = "cannot read " + url + " (" + outcome.error.str() + ")";
        }
        (*shared)(got);
    });
}

}  // namespace away3d
