/*
 * Runs web servers for scripts and keeps a process-wide registry of them, keyed by host and port.
 * run builds a WebServer and registers it, keeps it registered for as long as its start call
 * lasts, then removes it and wakes whoever waits on the registry's condition variable. getServer,
 * isStarted, stop, stopAll and waitAllEnded all read that registry. The constructor's
 * clientConnected gives each connection a WebServerClient, copying in the server's current page
 * settings. A restart on the same address waits a bounded time for the old server to leave.
 */
#include "net/WebServer.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "net/WebServerClient.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Trace.hpp"
#include "runtime/io/StandardOutput.hpp"

namespace kestrin::net {

using rt::Dynamic;
using rt::Ref;
using rt::String;
namespace fs = std::filesystem;

namespace {

// The running servers, in registration order.
struct Registry {
    std::mutex lock;
    std::condition_variable left;  // a server left the registry
    std::vector<Ref<WebServer>> servers;
};
// Allocated once and never deleted, so the registry stays valid for threads still running at exit.
Registry& registry() {
    static auto* r = new Registry;
    return *r;
}

// The caller must hold r.lock. Returns the first match in registration order, or a null Ref.
Ref<WebServer> findLocked(Registry& r, const String& host, int port) {
    for (const Ref<WebServer>& s : r.servers)
        if (s->host == host && s->port == port) return s;
    return Ref<WebServer>();
}

// Strips whitespace from both ends.
std::string trimmed(std::string s) {
    auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    s.erase(s.begin(), std::find_if_not(s.begin(), s.end(), blank));
    s.erase(std::find_if_not(s.rbegin(), s.rend(), blank).base(), s.end());
    return s;
}

// "$HOME/Documents" when that directory exists, otherwise HOME itself, or "/" when HOME is unset.
std::string documentsDirectory() {
    const char* home = std::getenv("HOME");
    std::string base = home ? home : "/";
    std::error_code ec;
    return fs::is_directory(base + "/Documents", ec) ? base + "/Documents" : base;
}

// Empty when the path cannot be canonicalized, for instance when it does not exist. Otherwise it
// is the absolute real path ending in "/", so "/srv/www" gives "/srv/www/".
std::string resolvedRoot(const String& root) {
    std::error_code ec;
    fs::path p = fs::canonical(trimmed(root.str()), ec);
    if (ec) return std::string();
    std::string r = p.string();
    return r.back() == '/' ? r : r + "/";
}

}  // namespace

WebServer::WebServer(String host, int port, String r, Dynamic manager)
    : BaseWebServer(std::move(host), port), root(String(resolvedRoot(r))), luaManger(std::move(manager)) {
    // Runs for each new socket. The settings are read at that moment, so changing pageTimeLimit or
    // maxPageBytes affects only later connections.
    clientConnected = [this](const Ref<rt::Socket>& socket) {
        auto client = rt::make<WebServerClient>(socket, root, luaManger);
        client->onProcessRequestComplete = onProcessRequestComplete;
        client->pages = pages;
        client->pageTexts = pageTexts;
        client->smallFiles = smallFiles;
        client->pageTimeLimit = get_pageTimeLimit();
        client->maxBufferedBytes = get_maxPageBytes();
        return Dynamic(client);
    };
    clientLeft = [](const Dynamic& client) {
        if (auto* c = client.as<WebServerClient>()) c->peerLeft();
    };
}

void WebServer::start() {
    rt::io::StandardOutput::err("Starting webserver: " + host.str() + ":" + std::to_string(port) + ":" + root.str() +
                                "\n");
    ThreadSocketServer::start();
}

void WebServer::error(const String& text) {
    rt::io::StandardOutput::err("WebServer error: " + (text.isNull() ? std::string("null") : text.str()) + "\n");
}

namespace {
String hostOrDefault(const String& host) { return host.isNull() ? String("localhost") : host; }
int portOrDefault(const Dynamic& port) { return port.isNull() ? WebServer::kDefaultPort : port.asInt(); }
}  // namespace

// Blocks for the life of the server. Missing arguments take defaults: "localhost", kDefaultPort,
// and the documents directory.
void WebServer::run(const String& hostArg, const Dynamic& portArg, const String& rootArg, const Dynamic& manager,
                    const Dynamic& onProcessRequestComplete) {
    const String host = hostOrDefault(hostArg);
    const int port = portOrDefault(portArg);
    const String root = rootArg.isNull() ? String(documentsDirectory()) : rootArg;
    std::error_code ec;
    // A missing root is reported here. The canonical check below then returns without starting
    // anything.
    if (!fs::exists(root.str(), ec)) error(String("Path not found: ") + root);
    if (resolvedRoot(root).empty()) return;

    Registry& r = registry();
    auto server = rt::make<WebServer>(host, port, root, manager);
    server->onProcessRequestComplete = onProcessRequestComplete;
    {
        std::unique_lock<std::mutex> g(r.lock);
        Ref<WebServer> earlier = findLocked(r, host, port);
        // Only a terminating server is waited for, up to kRestartWaitSeconds. A server still
        // running makes this call return at once.
        if (earlier && earlier->isTerminating()) {
            // A restart: the previous server of this address is on its way out.
            r.left.wait_for(g, std::chrono::seconds(kRestartWaitSeconds), [&] { return !findLocked(r, host, port); });
            earlier = findLocked(r, host, port);
        }
        // The address has its server already: this start leaves it alone, quietly.
        if (earlier) return;
        // Registered before start, so getServer finds it while it starts, although isStarted still
        // waits until it listens.
        r.servers.push_back(server);
    }
    // An error from start is printed, and the server is removed from the registry either way.
    try {
        server->start();
    } catch (...) {
        error(rt::describeCurrentException());
    }
    {
        std::lock_guard<std::mutex> g(r.lock);
        auto it = std::find(r.servers.begin(), r.servers.end(), server);
        if (it != r.servers.end()) r.servers.erase(it);
    }
    // Wakes a restart waiting above, and waitAllEnded.
    r.left.notify_all();
}

Ref<WebServer> WebServer::getServer(const String& host, int port) {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    return findLocked(r, host, port);
}

// A server is registered before it binds: only one that listens is started, so a script that
// waits for it can connect at once.
bool WebServer::isStarted(const String& host, const Dynamic& port) {
    Ref<WebServer> s = getServer(hostOrDefault(host), portOrDefault(port));
    return s && s->isListening();
}

// Stops the pages first, then shuts the server down. Its registry entry goes when run's start call
// returns.
void WebServer::stop(const String& host, const Dynamic& port) {
    Ref<WebServer> s = getServer(hostOrDefault(host), portOrDefault(port));
    if (!s) return;
    try {
        s->pages->stopAll();
        s->shutdown();
    } catch (...) {
        error(rt::describeCurrentException());
    }
}

// Works on a copy, so shutdown does not run under the registry lock, which run needs in order to
// deregister.
void WebServer::stopAll() {
    std::vector<Ref<WebServer>> all;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> g(r.lock);
        all = r.servers;
    }
    for (const Ref<WebServer>& s : all) {
        try {
            s->pages->stopAll();
            s->shutdown();
        } catch (...) {
            error(rt::describeCurrentException());
        }
    }
}

// True once no server is registered, false if the given seconds pass first.
bool WebServer::waitAllEnded(double seconds) {
    Registry& r = registry();
    std::unique_lock<std::mutex> g(r.lock);
    return r.left.wait_for(g, std::chrono::duration<double>(seconds), [&] { return r.servers.empty(); });
}

RT_REGISTER(WebServer, "WebServer", [](rt::ClassBuilder<WebServer>& b) {
    b.extends<BaseWebServer>()
        .constructor<String, int, String, Dynamic>("host, port, root, manager")
        .field<&WebServer::root>("root", rt::nullable)
        .field<&WebServer::luaManger>("luaManger")
        .field<&WebServer::onProcessRequestComplete>("onProcessRequestComplete")
        .property<&WebServer::get_pageTimeLimit, &WebServer::set_pageTimeLimit>("pageTimeLimit")
        .property<&WebServer::get_maxPageBytes, &WebServer::set_maxPageBytes>("maxPageBytes")
        .constant("name", Dynamic(WebServer::name))
        .staticMethod<&WebServer::run>("run(host, port, root, manager, onProcessRequestComplete)")
        .staticMethod<static_cast<bool (*)(const String&, const Dynamic&)>(&WebServer::isStarted)>("isStarted")
        .staticMethod<static_cast<void (*)(const String&, const Dynamic&)>(&WebServer::stop)>("stop")
        .staticMethod<&WebServer::stopAll>("stopAll")
        .staticMethod<&WebServer::getServer>("getServer(host, port)")
        .staticMethod<&WebServer::error>("error(text)");
});

}  // namespace kestrin::net
