// Gives the display kit its network: the kit's Loader fetches "http://" and "https://" addresses
// through a URLLoader, installed here when this library is loaded.
#include "kit/events/IOErrorEvent.hpp"
#include "kit/net/NetworkFetch.hpp"
#include "net/URLLoader.hpp"

namespace kestrin::net {

namespace {

std::function<void()> fetchWithUrlLoader(const rt::Ref<nme::URLRequest>& request, nme::FetchDone done) {
    auto loader = rt::make<URLLoader>();
    loader->dataFormat = nme::URLLoaderDataFormat::Binary;
    // The listeners must not hold the loader itself: it lives while its load is active.
    URLLoader* raw = loader.get();
    nme::listen(*loader, rt::String("complete"), [raw, done](nme::Event&) {
        nme::FetchOutcome outcome;
        outcome.bytes = rt::Ref<nme::ByteArray>(raw->data.as<nme::ByteArray>());
        outcome.ok = bool(outcome.bytes);
        if (!outcome.ok) outcome.error = rt::String("no body");
        done(outcome);
    });
    nme::listen(*loader, rt::String("ioError"), [done](nme::Event& e) {
        nme::FetchOutcome outcome;
        auto* io = dynamic_cast<nme::IOErrorEvent*>(&e);
        outcome.error = io ? io->text : rt::String("load failed");
        done(outcome);
    });
    loader->load(request);
    return [loader] { loader->close(); };
}

[[maybe_unused]] const bool installed = (nme::setNetworkFetcher(fetchWithUrlLoader), true);

}  // namespace

}  // namespace kestrin::net
