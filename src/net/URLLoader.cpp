/*
 * Runs URLLoader loads. An address that is not a network address is read at once as a file, and
 * the load finishes inside the same call. A network address gets an Http client and a Worker on
 * its own thread. The worker turns the client's callbacks into Message values on a shared queue.
 * On the main thread, nmePollData takes one message per call, driven by a PollTimer that exists
 * only while some load is active, and deliver turns that message into fields and events. Each load
 * has an id, and a message stamped with an older id is dropped, so a redirect or a new load never
 * receives an earlier exchange's news.
 */
#include "net/URLLoader.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "kit/events/Event.hpp"
#include "kit/events/HTTPStatusEvent.hpp"
#include "kit/events/IOErrorEvent.hpp"
#include "kit/events/ProgressEvent.hpp"
#include "kit/net/NetworkFetch.hpp"
#include "kit/net/URLRequestHeader.hpp"
#include "kit/net/URLVariables.hpp"
#include "kit/utils/ByteArray.hpp"
#include "kit/utils/PollTimer.hpp"
#include "net/HttpUrl.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Function.hpp"
#include "runtime/thread/Deque.hpp"

namespace kestrin::net {

using rt::Dynamic;
using rt::Ref;
using rt::String;

// What a worker queues for the main thread. code picks the branch in deliver, and that branch
// reads only its own fields: len and total for Progress, status for Status, data for Data, error
// for Error.
struct URLLoader::Message {
    enum Code { Error = 0, Status = 1, Data = 2, Progress = 3, Finished = 4 };
    Ref<URLLoader> urlLoader;
    // Compared with the loader's loadId_ in nmePollData. A mismatch means the message belongs to
    // an earlier load, and it is dropped.
    int loadId = 0;
    int len = 0;
    int status = 0;
    int total = 0;
    int code = Finished;
    Dynamic data;
    Ref<rt::StringMap> headers;
    String error;
};

namespace {

// A progress report is passed on only once the loaded count has grown by at least this many bytes
// (65536) since the last queued report, or when the load reaches its total.
constexpr int64_t kProgressStep = 64 * 1024;

// One entry per load in progress. The id lets retire remove the right entry after a loader has
// started another load. Holding the Ref keeps the loader alive until it is retired.
struct Active {
    Ref<URLLoader> loader;
    int loadId;
};

// The loads under way and the messages their workers sent, both shared with worker threads.
struct LoaderState {
    std::mutex lock;
    std::vector<Active> active;
    std::deque<URLLoader::Message> messages;
    Ref<nme::PollTimer> pump;  // runs the poll step while a load is active
};

}  // namespace

namespace {
LoaderState& state() {
    // Allocated once and never deleted, so no destructor runs at exit. Worker threads that queue a
    // message late still find valid state.
    static auto* s = new LoaderState;
    return *s;
}

// Called from worker threads. The lock is the only thing that orders these pushes against
// nmePollData's pops on the main thread.
void queueMessage(URLLoader::Message m) {
    LoaderState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.messages.push_back(std::move(m));
}

// Keeps the poll step going (every poll) while loads are active, and quiet once none is.
void updatePumpLocked(LoaderState& s) {
    // The caller must hold s.lock. The timer is created with the first active load and dropped
    // after the last one is retired. With an interval of 0 it calls nmePollData on each poll.
    if (!s.active.empty() && !s.pump) {
        s.pump = rt::make<nme::PollTimer>(0, [] { URLLoader::nmePollData(); });
    } else if (s.active.empty() && s.pump) {
        s.pump->stop();
        s.pump = Ref<nme::PollTimer>();
    }
}

// Lowercases each byte through unsigned char, so a non-ASCII byte never reaches tolower as a
// negative value.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Maps request->authType to the scheme word placed before the credentials in the Authorization
// header. Any value not listed gives "Anonymous".
const char* authScheme(int authType) {
    switch (authType) {
        case 1:
            return "Basic";
        case 2:
        case 15:
        case 16:
            return "Digest";
        case 4:
            return "Negotiate";
        case 8:
            return "NTLM";
        default:
            return "Anonymous";
    }
}

// Two addresses share an origin when both parse and they agree on the secure flag, the port and
// the host, with the host compared case-insensitively. An address that does not parse never
// matches.
bool sameOrigin(const String& a, const String& b) {
    auto x = HttpUrl::parse(a), y = HttpUrl::parse(b);
    return x && y && x->secure == y->secure && lower(x->host.view()) == lower(y->host.view()) && x->port == y->port;
}

// RFC 3986, section 3.1: a letter, then letters, digits, "+", "-" or ".", then ":".
bool hasScheme(std::string_view ref) {
    // Examples: "mailto:x" passes; "./a:b" fails because "." is not a letter; "a/b:c" fails on the
    // "/" between the first letter and the colon.
    const size_t colon = ref.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(ref[0])))
        return false;
    for (char c : ref.substr(1, colon - 1))
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    return true;
}

// Splits on "/", drops empty and "." segments, and lets ".." remove the previous kept segment, or
// nothing at the root. Example: "/a/b/../c/./d" keeps a, c and d and gives "/a/c/d". Runs of
// slashes collapse, since empty segments are dropped.
std::string removeDotSegments(std::string path) {
    std::vector<std::string> out;
    size_t start = 0;
    const bool absolute = !path.empty() && path[0] == '/';
    // A path ending in "/", "/." or "/.." names a directory, so the result also ends in "/".
    // Example: "/a/b/.." gives "/a/".
    const bool trailing = path.size() >= 2 && (path.ends_with("/.") || path.ends_with("/..") || path.back() == '/');
    // The <= lets a path that ends in a slash read one empty final segment, with start equal to
    // size, before the loop breaks.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string seg = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (seg == "..") {
            if (!out.empty()) out.pop_back();
        } else if (!seg.empty() && seg != ".") {
            out.push_back(seg);
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    std::string r = absolute ? "/" : "";
    for (size_t i = 0; i < out.size(); ++i) r += (i ? "/" : "") + out[i];
    if (trailing && !out.empty()) r += "/";
    return r;
}

}  // namespace

// A null request leaves the loader idle until load is called.
URLLoader::URLLoader(const Ref<nme::URLRequest>& request) {
    if (request) load(request);
}

// A non-numeric value is never a redirect. Every code from 300 to 399 counts as one.
bool URLLoader::isRedirectStatus(const Dynamic& status) {
    if (!status.isNumber()) return false;
    const int s = status.asInt();
    return s >= 300 && s < 400;
}

// This is also what nmeLoadPending reports.
bool URLLoader::hasActive() {
    LoaderState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    return !s.active.empty();
}

// Throws for a null request. For a local file everything happens before load returns: the file is
// read, converted to dataFormat, and then onError or nmeDataComplete runs, so listeners fire
// inside this call.
void URLLoader::load(const Ref<nme::URLRequest>& request) {
    if (!request) rt::throwError(String("URLLoader.load: no request"));
    activeRequest = request;
    // A null url counts as an empty address, which takes the file route.
    if (!nme::isNetworkAddress(request->url.isNull() ? std::string_view() : request->url.view())) {
        // A file load ends any redirect chain, so the redirect count starts over.
        redirects_ = 0;
        Dynamic result;
        try {
            Ref<nme::ByteArray> bytes = nme::ByteArray::readFile(request->url);
            if (!bytes)
                rt::throwError(String("Could not open file \"" +
                                      (request->url.isNull() ? std::string("null") : request->url.str()) + "\""));
            // data is assigned only after a successful conversion, so a failed read leaves the
            // previous data in place.
            switch (dataFormat) {
                case nme::URLLoaderDataFormat::Variables:
                    result = Dynamic(rt::make<nme::URLVariables>(bytes->asString()));
                    break;
                case nme::URLLoaderDataFormat::Text:
                    result = Dynamic(bytes->asString());
                    break;
                case nme::URLLoaderDataFormat::Binary:
                    result = Dynamic(bytes);
                    break;
            }
        } catch (...) {
            // Any exception, including the "Could not open file" error thrown above, becomes an
            // "ioError" event instead of leaving load.
            onError(rt::describeCurrentException());
            return;
        }
        data = result;
        nmeDataComplete();
        return;
    }
    // For a network address load returns at once. Results arrive later through nmePollData.
    startNetworkLoad(request);
}

// One load on its worker thread: the client's callbacks become messages to the main thread until
// the load has finished or the main thread closed it. The callbacks hold the worker, which releases
// the load when the exchange is over, so a callback called later (the client is reachable
// from scripts) does nothing.
class URLLoader::Worker {
public:
    // controls carries "close" from the main thread to this worker. loadId stamps every message
    // the worker queues.
    Worker(Ref<URLLoader> loader, Ref<Http> http, Ref<nme::URLRequest> request, Ref<rt::Deque> controls, int loadId)
        : loader_(std::move(loader)),
          http_(std::move(http)),
          request_(std::move(request)),
          controls_(std::move(controls)),
          loadId_(loadId) {}

    // Runs on the worker thread and blocks for the whole exchange. Both run and each callback
    // closure hold the shared worker, so it outlives this call for as long as the client keeps
    // those closures.
    static void run(Ref<URLLoader> loader, Ref<Http> http, Ref<nme::URLRequest> request, bool post,
                    Ref<rt::Deque> controls, int loadId) {
        auto worker = std::make_shared<Worker>(loader, http, request, controls, loadId);
        worker->listen(worker);
        worker->exchange(post);
        // Built before release, because message reads loader_ and http_, which release clears.
        // Finished comes after everything else this worker queued, and deliver treats it as
        // retiring the load.
        Message done = worker->message(Message::Finished);
        worker->release();  // before the main thread hears the end, so no callback acts after it
        queueMessage(std::move(done));
    }

private:
    // Installs the callbacks on the client. Each one captures the shared worker and turns its call
    // into at most a couple of messages.
    void listen(const std::shared_ptr<Worker>& self) {
        Http& http = *http_;
        http.onError = Dynamic(rt::makeFunction(1, [self](rt::Args a) {
            self->failed(rt::toString(rt::arg(a, 0)));
            return Dynamic();
        }));
        http.onStatus = Dynamic(rt::makeFunction(1, [self](rt::Args a) {
            self->status(rt::arg(a, 0).asInt());
            return Dynamic();
        }));
        http.onResponseProgress = Dynamic(rt::makeFunction(2, [self](rt::Args a) {
            // The returned bool is passed back to the client; false tells it to stop reading.
            return Dynamic(self->progress(rt::arg(a, 0).asInt64(), rt::arg(a, 1).asInt64()));
        }));
        // A binary load keeps the body's bytes as they came; text goes as text.
        Dynamic deliver(rt::makeFunction(1, [self](rt::Args a) {
            self->body(rt::arg(a, 0));
            return Dynamic();
        }));
        // Exactly one of onBytesData and onData is set, so the body arrives once, in the form
        // setData expects for dataFormat.
        if (loader_->dataFormat == nme::URLLoaderDataFormat::Binary) http.onBytesData = deliver;
        else http.onData = deliver;
    }

    // Blocks this thread in the client's request call, with post passed as its argument.
    void exchange(bool post) {
        try {
            http_->request(Dynamic(post));
        } catch (...) {
            // Whatever went wrong, the load must end: the main thread would wait for it for ever.
            if (!finished_) {
                finished_ = true;
                Message m = message(Message::Error);
                // Error messages carry no headers.
                m.headers = Ref<rt::StringMap>();
                m.error = rt::describeCurrentException();
                queueMessage(std::move(m));
            }
        }
    }

    // Dropping these references lets the loader, the client and the request go, even though the
    // client still holds the callback closures. finished_ makes any later callback return at once.
    void release() {
        finished_ = true;
        loader_ = Ref<URLLoader>();
        http_ = Ref<Http>();
        request_ = Ref<nme::URLRequest>();
        controls_ = Ref<rt::Deque>();
    }

    // Takes the next entry from controls with pop(false) and is true only for the string "close".
    // The entry is consumed, so a caller that sees true must set finished_ itself, because later
    // checks will not see that entry again.
    bool closed() const {
        Dynamic m = controls_->pop(false);
        return m.isString() && rt::toString(m) == String("close");
    }

    // Every message carries the client's current response headers, whatever its code.
    Message message(int code) const {
        Message m;
        m.urlLoader = loader_;
        m.loadId = loadId_;
        m.code = code;
        m.headers = http_->responseHeaders;
        return m;
    }

    // finished_ is set before the close check, so an error that arrives after a close produces no
    // message at all.
    void failed(const String& error) {
        if (finished_) return;
        finished_ = true;
        if (closed()) return;  // the exchange was cut off by close: nothing more to tell
        Message m = message(Message::Error);
        m.headers = Ref<rt::StringMap>();
        m.error = error;
        queueMessage(std::move(m));
    }

    void status(int status) {
        if (finished_) return;
        if (closed()) {
            finished_ = true;
            return;
        }
        // A redirect that will be followed ends this worker's reporting. On the Status message the
        // main thread retires this load and starts a new one, so nothing more from this exchange
        // may follow.
        if (isRedirectStatus(Dynamic(status)) && request_->followRedirects) finished_ = true;
        Message m = message(Message::Status);
        m.status = status;
        queueMessage(m);
        // Example: 404 queues a Status message with 404, then an Error with the text "HTTP status
        // code 404", and nothing after that is reported.
        if (status >= 400) {
            finished_ = true;
            Message e = message(Message::Error);
            e.status = status;
            e.error = String("HTTP status code " + std::to_string(status));
            queueMessage(std::move(e));
        }
    }

    // The client reports every kilobyte; the main thread hears of one step in 64 KB and of the
    // last, so a large download does not queue an event per kilobyte. False: stop reading.
    bool progress(int64_t total, int64_t loaded) {
        if (finished_) return false;
        if (closed()) {
            finished_ = true;
            return false;
        }
        // Example, with a total of 200000 reported every 1024 bytes: 1024 is queued as the first
        // report, nothing more until 66560 (1024 + 65536), and then 200000 because it equals the
        // total.
        if (progressQueued_ >= 0 && loaded != total && loaded - progressQueued_ < kProgressStep) return true;
        progressQueued_ = loaded;
        Message m = message(Message::Progress);
        // Clamped because Message holds int values. A negative count becomes 0.
        m.len = int(std::clamp<int64_t>(loaded, 0, INT32_MAX));
        m.total = int(std::clamp<int64_t>(total, 0, INT32_MAX));  // a length past 2 GB reads as 2 GB
        queueMessage(std::move(m));
        return true;
    }

    // The body comes as text or as bytes, depending on which callback listen installed. If a close
    // is seen here, the body is still queued, but nothing is queued after it.
    void body(const Dynamic& body) {
        if (finished_) return;
        if (closed()) finished_ = true;
        Message m = message(Message::Data);
        m.data = body;
        queueMessage(std::move(m));
    }

    Ref<URLLoader> loader_;
    Ref<Http> http_;
    Ref<nme::URLRequest> request_;
    Ref<rt::Deque> controls_;
    const int loadId_;
    // Set once this load is over for reporting purposes. Every callback checks it first.
    bool finished_ = false;
    // -1 means no progress report has been queued yet, so the first report always goes through.
    int64_t progressQueued_ = -1;
};

// Builds the client from the request, registers the load, then starts the worker. The user agent,
// content type and credentials are set only when they are non-empty. The request's own headers are
// applied after these built-in ones.
void URLLoader::startNetworkLoad(const Ref<nme::URLRequest>& request) {
    auto client = rt::make<Http>(request->url, request->method);
    auto set = [&](const char* name, const String& value) { client->setHeader(String(name), value); };
    if (!request->userAgent.isNull() && !request->userAgent.empty()) set("User-Agent", request->userAgent);
    if (!request->contentType.isNull() && !request->contentType.empty()) set("Content-Type", request->contentType);
    if (!request->credentials.isNull() && !request->credentials.empty())
        set("Authorization", String(std::string(authScheme(request->authType)) + " " + request->credentials.str()));
    if (!request->cookieString.isNull() && !request->cookieString.empty()) {
        // cookies is rebuilt for each load, with one entry per ";" piece and its whitespace kept.
        // Example: "a=1; b=2" gives "a=1" and " b=2". The Cookie header carries the whole string
        // unchanged.
        cookies = rt::make<rt::Array>();
        std::string_view c = request->cookieString.view();
        for (size_t start = 0;;) {
            size_t semi = c.find(';', start);
            cookies->push(Dynamic(
                String(c.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start))));
            if (semi == std::string_view::npos) break;
            start = semi + 1;
        }
        set("Cookie", request->cookieString);
    }
    if (request->requestHeaders)
        for (const Dynamic& h : request->requestHeaders->items())
            if (auto* header = h.as<nme::URLRequestHeader>()) client->setHeader(header->name, header->value);
    // Only POST and PUT send a body, which is data turned into a string. For any other method,
    // each field of an object in data becomes a client parameter with a string value; other data
    // is ignored.
    const bool post = request->method == String("POST") || request->method == String("PUT");
    if (post) {
        client->setPostData(request->data.isNull() ? String() : rt::toString(request->data));
    } else if (request->data.isObject()) {
        for (const String& name : request->data.asObject()->fieldNames())
            client->setParameter(name, rt::toString(request->data.asObject()->getField(name, true)));
    }
    // The http field and controls_ are replaced for the new load. An earlier worker keeps its own
    // references to its own client and controls.
    http = client;
    controls_ = rt::make<rt::Deque>();
    // Ids start at 1 and grow with each network load. This is the id that marks a message as
    // fresh.
    const int id = ++loadId_;
    {
        LoaderState& s = state();
        std::lock_guard<std::mutex> g(s.lock);
        // Registered before the thread starts, so the pump exists and hasActive is true before the
        // worker can queue anything. The Ref keeps the loader alive until retire runs.
        s.active.push_back({Ref<URLLoader>(this), id});
        updatePumpLocked(s);
    }
    Ref<URLLoader> self(this);
    Ref<rt::Deque> controls = controls_;
    // The worker gets its own copies of the client, the controls queue and the id, which a later
    // load on this loader does not replace.
    thread = rt::Thread::start(
        [self, client, request, post, controls, id] { Worker::run(self, client, request, post, controls, id); });
}

// Does nothing when this loader has no active load. Otherwise it posts "close" to the current
// worker and abandons its client. The worker's Finished message still retires the load later.
void URLLoader::close() {
    bool running = false;
    {
        LoaderState& s = state();
        std::lock_guard<std::mutex> g(s.lock);
        for (const Active& a : s.active)
            if (a.loader.get() == this && controls_) {
                controls_->add(Dynamic("close"));
                running = true;
            }
    }
    // A worker waiting on a silent server would see the message only when its read gave up.
    if (running && http) http->abandon();
}

// Copies the list first, because close takes the same non-recursive mutex and calling it under the
// lock would deadlock. The copy also keeps each loader alive in the meantime.
void URLLoader::closeAll() {
    std::vector<Active> all;
    {
        LoaderState& s = state();
        std::lock_guard<std::mutex> g(s.lock);
        all = s.active;
    }
    for (const Active& a : all) a.loader->close();
}

namespace {
// Takes the current load of `loader` out of the active list.
void retire(URLLoader* loader, int loadId) {
    LoaderState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = std::find_if(s.active.begin(), s.active.end(),
                           [&](const Active& a) { return a.loader.get() == loader && a.loadId == loadId; });
    // A missing entry, such as one already retired or a file load, is ignored. The pump stops when
    // this was the last active load.
    if (it != s.active.end()) s.active.erase(it);
    updatePumpLocked(s);
}
}  // namespace

void URLLoader::onError(const String& text) {
    // Retired before dispatching, so a listener that starts a new load registers it cleanly.
    retire(this, loadId_);
    dispatchEvent(rt::make<nme::IOErrorEvent>(String("ioError"), true, false, text));
}

// nmeOnComplete sees data first. A null or false result turns the completion into an IO error
// through DispatchIOErrorEvent instead of "complete". Any other result, including a non-bool one,
// counts as success.
void URLLoader::nmeDataComplete() {
    retire(this, loadId_);
    if (!nmeOnComplete.isNull()) {
        const Dynamic arg = data;
        Dynamic ok = rt::callFunction(nmeOnComplete, rt::Args(&arg, 1));
        if (ok.isNull() || (ok.isBool() && !ok.asBool())) {
            DispatchIOErrorEvent();
            return;
        }
    }
    dispatchEvent(rt::make<nme::Event>(String("complete")));
}

// Variables parses the body's string form. Text turns bytes into a string and leaves any other
// body as it is. Binary wraps bytes in a ByteArray, first turning a non-bytes body into the bytes
// of its string form.
void URLLoader::setData(const Dynamic& body) {
    switch (dataFormat) {
        case nme::URLLoaderDataFormat::Variables:
            data = Dynamic(rt::make<nme::URLVariables>(rt::toString(body)));
            break;
        case nme::URLLoaderDataFormat::Text:
            data = body.as<rt::Bytes>() ? Dynamic(String(body.as<rt::Bytes>()->view())) : body;
            break;
        case nme::URLLoaderDataFormat::Binary:
            data = Dynamic(nme::ByteArray::fromBytes(body.as<rt::Bytes>() ? Ref<rt::Bytes>(body.as<rt::Bytes>())
                                                                          : rt::Bytes::ofString(rt::toString(body))));
            break;
    }
}

// Hands out at most one message per call, and none while no load is active; messages then wait in
// the queue. deliver runs outside the lock because its listeners may call load or close, which
// take the lock.
void URLLoader::nmePollData() {
    Message m;
    {
        LoaderState& s = state();
        std::lock_guard<std::mutex> g(s.lock);
        if (s.active.empty() || s.messages.empty()) return;
        m = std::move(s.messages.front());
        s.messages.pop_front();
    }
    // Example: a loader on load 3 drops a Progress message stamped 2. A message with no loader is
    // dropped too.
    if (m.urlLoader && m.loadId == m.urlLoader->loadId_) m.urlLoader->deliver(m);  // an earlier load's message is stale
}

void URLLoader::deliver(const Message& m) {
    switch (m.code) {
        case Message::Error:
            onError(m.error);
            break;
        case Message::Status: {
            // When redirects are followed, no status event is dispatched. Location is looked up
            // case-insensitively and the last match wins. Without a Location header, redirect gets
            // a null or empty location, which it ignores.
            if (isRedirectStatus(Dynamic(m.status)) && activeRequest && activeRequest->followRedirects) {
                String location;
                if (m.headers)
                    for (const auto& [name, value] : m.headers->raw())
                        if (lower(name.view()) == "location") location = rt::toString(value);
                redirect(location, m.status);
                break;
            }
            // Headers with an empty name are left out of responseHeaders.
            auto e = rt::make<nme::HTTPStatusEvent>(String("httpStatus"), false, false, m.status);
            auto headers = rt::make<rt::Array>();
            if (m.headers)
                for (const auto& [name, value] : m.headers->raw())
                    if (!name.empty())
                        headers->push(Dynamic(rt::make<nme::URLRequestHeader>(name, rt::toString(value))));
            e->responseHeaders = Dynamic(headers);
            dispatchEvent(e);
            break;
        }
        // A body ends the load from the main thread's view: data is set and completion runs at
        // once, without waiting for Finished.
        case Message::Data:
            setData(m.data);
            nmeDataComplete();
            break;
        case Message::Progress:
            // bytesTotal stays -1 until the first progress report.
            bytesTotal = m.total;
            bytesLoaded = m.len;
            dispatchEvent(rt::make<nme::ProgressEvent>(String("progress"), false, false, m.len, m.total));
            break;
        default:
            // Finished, or any other code, retires the load by the message's id, which the stale
            // check has already matched to the current one.
            retire(this, m.loadId);
            break;
    }
}

String URLLoader::resolveReference(const String& base, const String& ref) {
    std::string b = base.str(), r = ref.str();
    size_t schemeEnd = b.find("://");
    if (schemeEnd == std::string::npos) return ref;
    const std::string scheme = b.substr(0, schemeEnd);
    size_t pathStart = b.find('/', schemeEnd + 3);
    const std::string authority = b.substr(0, pathStart == std::string::npos ? std::string::npos : pathStart);
    std::string path = pathStart == std::string::npos ? "/" : b.substr(pathStart);
    path = path.substr(0, path.find_first_of("?#"));
    if (hasScheme(r)) return ref;  // absolute already ("data:", "mailto:" as well as "ftp://")
    if (r.rfind("//", 0) == 0) return String(scheme + ":" + r);
    if (!r.empty() && r[0] == '/') return String(authority + removeDotSegments(r));
    if (!r.empty() && r[0] == '?') return String(authority + path + r);
    if (!r.empty() && r[0] == '#') return String(authority + path + r);
    // Everything up to and including the last "/" of the base path. That path always starts with
    // "/", so rfind always finds one.
    std::string dir = path.substr(0, path.rfind('/') + 1);
    return String(authority + removeDotSegments(dir + r));
}

void URLLoader::redirect(const String& locationArg, int status) {
    // Ignores an empty location and a loader with no request. Leading whitespace is trimmed off. A
    // location that is not already a network address is made absolute against the current
    // request's URL.
    if (locationArg.isNull() || locationArg.empty() || !activeRequest) return;
    std::string_view l = locationArg.view();
    while (!l.empty() && std::isspace(static_cast<unsigned char>(l.front()))) l.remove_prefix(1);
    String location = String(l);
    if (!nme::isNetworkAddress(l)) {
        if (!l.empty() && l[0] == '/' && (l.size() < 2 || l[1] != '/')) {
            auto u = HttpUrl::parse(activeRequest->url);
            if (!u) return;
            const bool defaultPort = u->port == (u->secure ? 443 : 80);
            location = String(std::string(u->secure ? "https" : "http") + "://" + u->host.str() +
                              (defaultPort ? "" : ":" + std::to_string(u->port)) + std::string(l));
        } else {
            // Other relative forms, including "//host/path", go through resolveReference.
            location = resolveReference(activeRequest->url, location);
        }
        if (!nme::isNetworkAddress(location.view())) {
            // Another scheme is never followed; the load still ends, so its caller is not left waiting.
            const std::string_view to = location.view();
            onError(String("Redirect to another scheme not followed (" + std::string(to.substr(0, to.find(':') + 1)) +
                           ")"));
            return;
        }
    }
    // redirects_ counts the redirects already followed. With kMaxRedirects at 20, the 21st is
    // refused with an error.
    if (redirects_ >= kMaxRedirects) {
        onError(String("Too many redirects (more than " + std::to_string(kMaxRedirects) + ")"));
        return;
    }
    // Only these request fields carry over unconditionally. The method and data depend on the
    // status below.
    const Ref<nme::URLRequest> old = activeRequest;
    auto next = rt::make<nme::URLRequest>(location);
    next->userAgent = old->userAgent;
    next->authType = old->authType;
    next->verbose = old->verbose;
    next->contentType = old->contentType;
    next->followRedirects = old->followRedirects;
    // Secrets stay with the origin they were meant for, and never leave https for plain http.
    const bool trusted = sameOrigin(old->url, location) &&
                         !(old->url.view().substr(0, 6) == "https:" && location.view().substr(0, 5) == "http:");
    if (trusted) {
        next->cookieString = old->cookieString;
        next->credentials = old->credentials;
        next->requestHeaders = old->requestHeaders;
    } else {
        // Keeps the other request headers but drops Authorization, Proxy-Authorization and Cookie,
        // matched by case-insensitive name. Entries that are not a URLRequestHeader are dropped
        // too.
        next->requestHeaders = rt::make<rt::Array>();
        if (old->requestHeaders)
            for (const Dynamic& h : old->requestHeaders->items()) {
                auto* header = h.as<nme::URLRequestHeader>();
                std::string name = header ? lower(header->name.view()) : "";
                if (header && name != "authorization" && name != "proxy-authorization" && name != "cookie")
                    next->requestHeaders->push(h);
            }
    }
    // 307 repeats the method and the body. Every other redirect status becomes a GET without data.
    if (status == 307) {
        next->method = old->method;
        next->data = old->data;
    } else {
        next->method = String("GET");
    }
    // Computed before load but stored only after load succeeds, so a failed load leaves the count
    // where it was.
    const int followed = redirects_ + 1;
    // The current load is retired before load registers the next one under a new id, which turns
    // the current load's remaining messages stale.
    retire(this, loadId_);
    // Followed from the main loop, where nothing would catch what the new request refuses (a
    // header the script set meanwhile): the load fails with it instead.
    try {
        load(next);
    } catch (...) {
        onError(rt::describeCurrentException());
        return;
    }
    redirects_ = followed;
}

// The main loop's poll step fills in a loader's fields and dispatches its events, so a loader, like
// the display list, is used on the main thread only.
RT_REGISTER(URLLoader, "nme.net.URLLoader", [](rt::ClassBuilder<URLLoader>& b) {
    // Exposes the loader to scripts as nme.net.URLLoader, with the fields, instance methods and
    // static methods listed here.
    b.extends<nme::EventDispatcher>()
        .threadUse(rt::ThreadUse::MainThread)
        .constructor<Ref<nme::URLRequest>>("request")
        .field<&URLLoader::bytesLoaded>("bytesLoaded")
        .field<&URLLoader::bytesTotal>("bytesTotal")
        .field<&URLLoader::data>("data", rt::nullable)
        .field<&URLLoader::dataFormat>("dataFormat")
        .field<&URLLoader::http>("http")
        .field<&URLLoader::thread>("thread", rt::nullable)
        .field<&URLLoader::cookies>("cookies")
        .field<&URLLoader::activeRequest>("activeRequest", rt::nullable)
        .field<&URLLoader::nmeOnComplete>("nmeOnComplete")
        .method<&URLLoader::load>("load(request)")
        .method<&URLLoader::close>("close")
        .method<&URLLoader::getCookies>("getCookies")
        .method<&URLLoader::redirect>("redirect(location, status)")
        .method<&URLLoader::onError>("onError(text)")
        .method<&URLLoader::nmeDataComplete>("nmeDataComplete")
        .staticMethod<&URLLoader::closeAll>("closeAll")
        .staticMethod<&URLLoader::hasActive>("hasActive")
        .staticMethod<&URLLoader::nmeLoadPending>("nmeLoadPending")
        .staticMethod<&URLLoader::isRedirectStatus>("isRedirectStatus(status)")
        .staticMethod<&URLLoader::nmePollData>("nmePollData");
});

}  // namespace kestrin::net
