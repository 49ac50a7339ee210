#include "net/WebServer.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "net/WebServerClient.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Trace.hpp"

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
Registry& registry() {
    static auto* r = new Registry;
    return *r;
}

Ref<WebServer> findLocked(Registry& r, const String& host, int port) {
    for (const Ref<WebServer>& s : r.servers)
        if (s->host == host && s->port == port) return s;
    return Ref<WebServer>();
}

std::string trimmed(std::string s) {
    auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    s.erase(s.begin(), std::find_if_not(s.begin(), s.end(), blank));
    s.erase(std::find_if_not(s.rbegin(), s.rend(), blank).base(), s.end());
    return s;
}

std::string documentsDirectory() {
    const char* home = std::getenv("HOME");
    std::string base = home ? home : "/";
    std::error_code ec;
    return fs::is_directory(base + "/Documents", ec) ? base + "/Documents" : base;
}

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
    clientConnected = [this](const Ref<rt::Socket>& socket) {
        auto client = rt::make<WebServerClient>(socket, root, luaManger);
        client->onProcessRequestComplete = onProcessRequestComplete;
        return Dynamic(client);
    };
}

void WebServer::start() {
    rt::printLine("Starting webserver: " + host.str() + ":" + std::to_string(port) + ":" + root.str());
    ThreadSocketServer::start();
}

void WebServer::error(const String& text) { rt::printLine("WebServer error: " + (text.isNull() ? std::string("null") : text.str())); }

void WebServer::run(const String& hostArg, const Dynamic& portArg, const String& rootArg, const Dynamic& manager,
                    const Dynamic& onProcessRequestComplete) {
    const String host = hostArg.isNull() ? String("localhost") : hostArg;
    const int port = portArg.isNull() ? kDefaultPort : portArg.asInt();
    const String root = rootArg.isNull() ? String(documentsDirectory()) : rootArg;
    std::error_code ec;
    if (!fs::exists(root.str(), ec)) error(String("Path not found: ") + root);
    if (resolvedRoot(root).empty()) return;

    Registry& r = registry();
    auto server = rt::make<WebServer>(host, port, root, manager);
    server->onProcessRequestComplete = onProcessRequestComplete;
    {
        std::unique_lock<std::mutex> g(r.lock);
        Ref<WebServer> earlier = findLocked(r, host, port);
        if (earlier && earlier->isTerminating()) {
            // A restart: the previous server of this address is on its way out.
            r.left.wait_for(g, std::chrono::seconds(kRestartWaitSeconds), [&] { return !findLocked(r, host, port); });
            earlier = findLocked(r, host, port);
        }
        if (earlier) {
            g.unlock();
            error(String("A server already runs on " + host.str() + ":" + std::to_string(port)));
            return;
        }
        r.servers.push_back(server);
    }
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
    r.left.notify_all();
}

Ref<WebServer> WebServer::getServer(const String& host, int port) {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    return findLocked(r, host, port);
}

bool WebServer::isStarted(const String& host, int port) { return bool(getServer(host, port)); }

void WebServer::stop(const String& host, int port) {
    Ref<WebServer> s = getServer(host, port);
    if (!s) return;
    try {
        s->shutdown();
    } catch (...) {
        error(rt::describeCurrentException());
    }
}

void WebServer::stopAll() {
    std::vector<Ref<WebServer>> all;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> g(r.lock);
        all = r.servers;
    }
    for (const Ref<WebServer>& s : all) {
        try {
            s->shutdown();
        } catch (...) {
            error(rt::describeCurrentException());
        }
    }
}

RT_REGISTER(WebServer, "WebServer", [](rt::ClassBuilder<WebServer>& b) {
    b.extends<BaseWebServer>()
        .constructor<String, int, String, Dynamic>()
        .field<&WebServer::root>("root")
        .field<&WebServer::luaManger>("luaManger")
        .field<&WebServer::onProcessRequestComplete>("onProcessRequestComplete")
        .constant("name", Dynamic(WebServer::name))
        .staticMethod<&WebServer::run>("run")
        .staticMethod<&WebServer::isStarted>("isStarted")
        .staticMethod<&WebServer::stop>("stop")
        .staticMethod<&WebServer::stopAll>("stopAll")
        .staticMethod<&WebServer::getServer>("getServer")
        .staticMethod<&WebServer::error>("error");
});

}  // namespace kestrin::net
