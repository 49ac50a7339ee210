#pragma once
// The Lua page server: serves the files below its root, lists directories, and runs ".lua" files
// as pages in fresh web sessions. The running servers of the process are kept in a registry by
// host text and port.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "net/BaseWebServer.hpp"
#include "net/BaseWebServerClient.hpp"
#include "net/PageTexts.hpp"
#include "net/PageWatch.hpp"

namespace kestrin::net {

class WebServer : public BaseWebServer {
    RT_CLASS(WebServer)
public:
    static constexpr const char* name = "Lua Server";
    static constexpr int kDefaultPort = 2000;

    WebServer(rt::String host, int port, rt::String root, rt::Dynamic luaManger);

    rt::String root;  // a full path ending in "/"
    rt::Dynamic luaManger;
    rt::Dynamic onProcessRequestComplete;  // function(url, code, text) or null
    // Seconds a page may run before its session is stopped and it answers 503 (0: no limit).
    // Set from any thread while the server thread reads it for each client.
    static constexpr double kDefaultPageTimeLimit = 60;
    double get_pageTimeLimit() const { return pageTimeLimit_.load(std::memory_order_relaxed); }
    void set_pageTimeLimit(double seconds) { pageTimeLimit_.store(seconds, std::memory_order_relaxed); }
    // The most a page may write (0: no bound); a write past it fails the page, which answers 500.
    double get_maxPageBytes() const { return maxPageBytes_.load(std::memory_order_relaxed); }
    void set_maxPageBytes(double bytes) { maxPageBytes_.store(bytes, std::memory_order_relaxed); }
    // The page running on the worker; stopping the server stops it.
    const std::shared_ptr<PageWatch> pages = std::make_shared<PageWatch>();
    // The texts of the pages served so far, by their files' identity.
    const std::shared_ptr<PageTexts> pageTexts = std::make_shared<PageTexts>();
    // The bytes of the small files sent so far, by their files' identity.
    const std::shared_ptr<PageTexts> smallFiles = std::make_shared<PageTexts>();

    // Logs "Starting webserver: host:port:root", then serves until shut down.
    void start() override;

    // Makes, registers and runs a server; returns when it has shut down. Null arguments take the
    // defaults: "localhost", 2000, the user's documents folder (so do those of isStarted and stop).
    static void run(const rt::String& host, const rt::Dynamic& port, const rt::String& root, const rt::Dynamic& manager,
                    const rt::Dynamic& onProcessRequestComplete);
    static bool isStarted(const rt::String& host, const rt::Dynamic& port);
    static bool isStarted(const rt::String& host, int port) { return isStarted(host, rt::Dynamic(port)); }
    // Begins the shutdown and stops the page the server is running.
    static void stop(const rt::String& host, const rt::Dynamic& port);
    static void stop(const rt::String& host, int port) { stop(host, rt::Dynamic(port)); }
    static void stopAll();
    // Waits up to `seconds` for every stopped server to have ended: its last answers sent, its
    // sockets closed. True when none is left.
    static bool waitAllEnded(double seconds);
    static rt::Ref<WebServer> getServer(const rt::String& host, int port);
    // "WebServer error: " + text, one line on standard error.
    static void error(const rt::String& text);

    // How long a run waits for an earlier server of the same host and port to finish shutting down.
    static constexpr int kRestartWaitSeconds = 10;

private:
    std::atomic<double> pageTimeLimit_{kDefaultPageTimeLimit};
    std::atomic<double> maxPageBytes_{BaseWebServerClient::kDefaultMaxBufferedBytes};
};

}  // namespace kestrin::net
