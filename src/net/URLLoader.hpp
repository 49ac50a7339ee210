#pragma once
// Loads what a URLRequest names and reports it to listeners as kit events ("nme.net.URLLoader").
// "http://" and "https:/" addresses are fetched by the HTTP client on a worker thread of their
// own; the worker queues messages that the main thread hands out in the kit's poll step, one
// message per poll. Any other address is read at once as a local file.
#include "kit/events/EventDispatcher.hpp"
#include "kit/net/URLLoaderDataFormat.hpp"
#include "kit/net/URLRequest.hpp"
#include "net/Http.hpp"
#include "runtime/thread/Thread.hpp"

namespace kestrin::net {

class URLLoader : public nme::EventDispatcher {
    RT_CLASS(URLLoader)
public:
    static constexpr int kMaxRedirects = 20;

    explicit URLLoader(const rt::Ref<nme::URLRequest>& request = rt::Ref<nme::URLRequest>());

    int bytesLoaded = 0;
    int bytesTotal = -1;
    rt::Dynamic data;
    nme::URLLoaderDataFormat dataFormat = nme::URLLoaderDataFormat::Text;
    rt::Ref<Http> http;
    rt::Ref<rt::Thread> thread;
    rt::Ref<rt::Array> cookies;
    rt::Ref<nme::URLRequest> activeRequest;
    rt::Dynamic nmeOnComplete;  // function(data) -> Bool, run before "complete"

    virtual void load(const rt::Ref<nme::URLRequest>& request);
    void close();
    rt::Ref<rt::Array> getCookies() const { return cookies; }
    void redirect(const rt::String& location, int status);
    void onError(const rt::String& text);
    void nmeDataComplete();

    static void closeAll();
    static bool hasActive();
    static bool nmeLoadPending() { return hasActive(); }
    static bool isRedirectStatus(const rt::Dynamic& status);
    // Hands out at most one queued message, on the main thread.
    static void nmePollData();

    // `ref` resolved against the absolute `base` address (RFC 3986, section 5).
    static rt::String resolveReference(const rt::String& base, const rt::String& ref);

    struct Message;  // what a worker tells the main thread

private:
    class Worker;  // one load on its own thread
    void startNetworkLoad(const rt::Ref<nme::URLRequest>& request);
    void deliver(const Message& m);
    void setData(const rt::Dynamic& body);

    int loadId_ = 0;  // the current load; messages of earlier ones are stale
    int redirects_ = 0;  // redirects followed to reach the current load
    rt::Ref<rt::Deque> controls_;  // "close" for the current worker
};

}  // namespace kestrin::net
