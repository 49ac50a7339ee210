#pragma once
// One connection of the Lua page server: maps each request's path to a file below the server's
// root and answers with the file, a directory's index file or listing, the error page, or, for
// ".lua" files, the page's own response from a web session.
#include <atomic>
#include <functional>
#include <memory>

#include "net/BaseWebServerClient.hpp"
#include "net/PageWatch.hpp"
#include "runtime/core/Containers.hpp"

struct stat;

namespace kestrin::net {

class PageTexts;
class ServedFile;

class WebServerClient : public BaseWebServerClient {
    RT_CLASS(WebServerClient)
public:
    // Runs a page's text in a fresh web session whose client is `client`; false when no session
    // can be made (the session manager is ending). Set by the Lua sessions; unset, pages answer 503.
    using PageRunner = std::function<bool(WebServerClient& client, const rt::Dynamic& manager,
                                          const rt::String& chunkName, const rt::String& text)>;
    static void setPageRunner(PageRunner runner);

    WebServerClient(rt::Ref<rt::Socket> socket, rt::String root, rt::Dynamic luaManager);

    rt::Ref<rt::Array> indexFileNames;
    rt::Ref<rt::Array> indexFileTypes;
    rt::Dynamic onProcessRequestComplete;  // function(url, code, text)
    rt::String root;
    rt::Dynamic luaManager;
    std::shared_ptr<PageWatch> pages;  // the server's, shared by its connections
    double pageTimeLimit = 0;  // seconds; 0: none
    std::shared_ptr<PageTexts> pageTexts;  // the server's, shared by its connections; none: pages are read each time
    std::shared_ptr<PageTexts> smallFiles;  // the same for files sent whole with their head

    // Called by the page runner once the page's session exists: `stop` ends that session from
    // another thread when the page runs too long or the server stops.
    void watchPage(std::function<void()> stop);
    // From the connection's socket thread: the peer has gone while a request of it waits or runs.
    // The page running for it is stopped, and its later pages do not run.
    void peerLeft();

    void processRequest(const rt::Ref<HTTPRequest>& request, const rt::String& root) override;
    // A file below the root that is no page is answered on the thread that read its request.
    bool answerAtOnce(const rt::Ref<HTTPRequest>& request) override;
    rt::Ref<rt::StringMap> createResponseHeaders() override;

    rt::String findFile(const rt::String& path);
    rt::String findIndexFile(const rt::String& dir);
    void fileNotFound(const rt::String& path, const rt::String& url, const rt::String& content);
    // Sends a regular file (404 for anything else) with the response's headers.
    void sendFile(const rt::String& path);

    // The request's line in the access log.
    static void logHTTPRequest(const rt::Ref<HTTPRequest>& request);
    static rt::String getDateTime(const rt::Dynamic& date);
    static rt::Ref<rt::Object> createTemplate(const rt::String& path);
    static rt::String createTemplateHtml(const rt::String& path, const rt::Dynamic& context);

    // Whether `decoded` (a request path after URL decoding) stays below the root.
    static bool staysInside(std::string_view decoded);

private:
    // Runs `answering`, then logs the request and calls the completion callback; a failure is
    // answered 500 when nothing went out yet, and thrown on.
    void respond(const rt::Ref<HTTPRequest>& request, const std::function<void()>& answering);
    void answer(const rt::Ref<HTTPRequest>& request, const rt::String& base);
    void answerFolder(const std::string& folder, const std::string& realBase, const rt::String& url);
    // Readies a file only looked at for serving as `name`: a small file kept by its identity
    // stays so and its kept bytes come back; any other regular file but a page is opened for
    // reading (null back).
    rt::String openToServe(ServedFile& file, std::string_view name) const;
    // The file `name`, readied by openToServe: run as a page or sent (`kept`: its bytes).
    void serve(ServedFile& file, std::string_view name, const rt::String& kept);
    void runPage(ServedFile& file);
    // The page's text, kept or read from its file.
    rt::String pageText(ServedFile& file);
    // Sends the open regular file, which the call closes; a small one is also kept in `keepIn`.
    void sendOpenFile(int fd, const struct stat& status, const std::string& path, PageTexts* keepIn = nullptr);
    void sendWhole(std::string_view bytes);
    void notFound();
    // Whether a listed entry is one the server would serve.
    bool listable(const std::string& full) const;
    rt::Dynamic listingEntry(const std::string& full, const std::string& name, const std::string& link);

    bool watching_ = false;  // a page of this connection is in the server's PageWatch
    std::atomic<bool> left_{false};
    std::string servingRoot_;  // the canonical root of the request being answered
};

}  // namespace kestrin::net
