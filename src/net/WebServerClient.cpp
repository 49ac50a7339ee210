/*
 * Answers the requests of one connection. answerAtOnce takes plain files on the thread that read
 * the request and leaves pages, folders, errors and any request with a completion callback to the
 * worker, where processRequest runs answer inside respond; respond logs the request and calls the
 * callback. answer decodes the URL, uses staysInside to reject paths whose ".." segments climb
 * above the root, and then serves a file, a folder's index file or listing, an error or a 404.
 * Small files and page texts go into the server's shared PageTexts, keyed by path and status, so
 * later requests can skip the read. Pages run through the process-wide PageRunner while the
 * server's PageWatch may stop them, and the watch's outcome chooses the 503 text.
 */
#include "net/WebServerClient.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <utility>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "app/project/ProjectHelper.hpp"
#include "net/AccessLog.hpp"
#include "net/ConnectionOutput.hpp"
#include "net/PageTexts.hpp"
#include "net/ServedFile.hpp"
#include "net/WebServer.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Trace.hpp"
#include "runtime/io/Date.hpp"
#include "runtime/net/Host.hpp"
#include "runtime/text/StringTools.hpp"
#include "runtime/text/Template.hpp"

namespace kestrin::net {

using rt::Dynamic;
using rt::String;
namespace fs = std::filesystem;

namespace {

// A file of at most 16,384 bytes is read into a stack buffer and sent in one piece with its head,
// and may be kept in smallFiles. A 20,000-byte file goes to sendHeadAndFile instead.
constexpr size_t kFileChunk = 16 * 1024;  // files up to this size are read and sent with their head
// 64 << 20 is 67,108,864 bytes. pageText refuses a larger page before reading it, so a file's
// reported size never becomes an allocation of that size.
constexpr off_t kMostPageBytes = 64 << 20;  // the longest page file that runs

// Closes the descriptor when it leaves scope, so a throwError between open and send does not leak
// it.
struct FileCloser {
    int fd;
    ~FileCloser() {
        if (fd >= 0) ::close(fd);
    }
    // Hands the descriptor to the caller and leaves -1 behind, so the destructor skips it; the
    // callee then owns the close.
    int release() { return std::exchange(fd, -1); }
};

// setPageRunner writes the runner under this lock, and runPage copies it under the same lock.
// runPage then calls its copy outside the lock, so a long page never blocks a new runner from
// being set.
std::mutex runnerLock;
WebServerClient::PageRunner& pageRunner() {
    static WebServerClient::PageRunner runner;
    return runner;
}

// joined("/a/", "b") and joined("/a", "b") both give "/a/b"; an empty dir gives "/b".
std::string joined(const std::string& dir, const std::string& name) {
    return !dir.empty() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Compares the last four characters without regard to case, so "INDEX.LUA" also runs as a page; a
// path shorter than four characters never does.
bool endsWithLua(std::string_view path) {
    if (path.size() < 4) return false;
    std::string tail(path.substr(path.size() - 4));
    for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".lua";
}

std::string localTime(std::time_t t, const char* pattern) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[64];
    std::strftime(text, sizeof text, pattern, &tm);
    return text;
}

// The canonical form of a path, following links; empty when it cannot be resolved.
std::string realPath(const std::string& p) {
    // realpath fails on a missing path or a broken link; callers treat the empty result as "cannot
    // be resolved".
    char resolved[PATH_MAX];
    return ::realpath(p.c_str(), resolved) ? std::string(resolved) : std::string();
}

// The canonical form of a folder, ending in "/"; empty when it cannot be resolved.
std::string canonicalFolder(const std::string& p) {
    std::string real = realPath(p);
    return real.empty() || real.back() == '/' ? real : real + "/";
}

// With root "/srv/www/", the paths "/srv/www" and "/srv/www/a" pass and "/srv/wwwx/a" fails,
// because the prefix compared ends in "/". An empty path, as from an unresolvable link, is never
// below.
bool isBelow(const std::string& path, const std::string& root) {
    if (path.empty() || root.empty()) return false;
    std::string r = root.back() == '/' ? root : root + "/";
    return path == root || (path + "/") == r || path.compare(0, r.size(), r) == 0;
}

// Each segment of a link percent-encoded, the slashes kept.
std::string encodedLink(std::string_view path) {
    std::string out;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string_view seg =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        out += rt::StringTools::urlEncode(String(seg)).str();
        if (slash == std::string_view::npos) break;
        out += '/';
        start = slash + 1;
    }
    return out;
}

std::string html(const std::string& s) { return rt::StringTools::htmlEscape(String(s), true).str(); }

// At most 1024 bytes gives the plain count, so 1024 stays a number. Larger sizes are truncated:
// 1536 gives "1KB" and 5,000,000 gives "4MB".
Dynamic sizeText(uintmax_t size) {
    if (size <= 1024) return Dynamic((long long)size);
    if (size <= 1048576) return Dynamic(std::to_string(size / 1024) + "KB");
    return Dynamic(std::to_string(size / 1048576) + "MB");
}

std::string modifiedText(std::time_t when) {
    std::time_t now = std::time(nullptr);
    std::string text = localTime(when, "%Y-%m-%d %H:%M:%S");
    if (localTime(when, "%Y") != localTime(now, "%Y")) text = localTime(when, "%Y") + "-" + text;
    return text;
}

}  // namespace

// An empty runner is allowed; after it, runPage answers every page with 503.
void WebServerClient::setPageRunner(PageRunner runner) {
    std::lock_guard<std::mutex> g(runnerLock);
    pageRunner() = std::move(runner);
}

WebServerClient::WebServerClient(rt::Ref<rt::Socket> socket, String r, Dynamic manager)
    : BaseWebServerClient(std::move(socket)),
      indexFileNames(rt::make<rt::Array>(std::vector<Dynamic>{Dynamic("index")})),
      indexFileTypes(rt::make<rt::Array>(std::vector<Dynamic>{Dynamic("html"), Dynamic("htm")})),
      root(std::move(r)),
      luaManager(std::move(manager)) {
    // Adds these six extensions to the mime table from the base class. The index defaults above
    // make findIndexFile look for "index.html" and "index.htm".
    static const std::pair<const char*, const char*> rows[] = {{"mpg", "audio/mpeg"},      {"mpeg", "audio/mpeg"},
                                                               {"ogg", "application/ogg"}, {"png", "image/png"},
                                                               {"wav", "audio/x-wav"},     {"xml", "text/xml"}};
    for (const auto& [ext, type] : rows) mime->set(String(ext), Dynamic(type));
}

rt::Ref<rt::StringMap> WebServerClient::createResponseHeaders() {
    // The base headers come first; this adds only the Server name to them.
    auto headers = BaseWebServerClient::createResponseHeaders();
    headers->set(String("Server"), Dynamic(String(WebServer::name)));
    return headers;
}

// Tracks depth below the root. "a/../../b" goes 1, 0, -1 and fails; "a/./b" and "//a" pass because
// empty and "." segments do not count. A NUL is refused because the C calls that get the path
// would cut it there.
bool WebServerClient::staysInside(std::string_view decoded) {
    if (decoded.find('\0') != std::string_view::npos) return false;
    int depth = 0;
    size_t start = 0;
    while (start <= decoded.size()) {
        size_t slash = decoded.find('/', start);
        std::string_view seg =
            decoded.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (seg == "..") {
            if (--depth < 0) return false;
        } else if (!seg.empty() && seg != ".") {
            ++depth;
        }
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

void WebServerClient::processRequest(const rt::Ref<HTTPRequest>& r, const String& rootArg) {
    // A null request gets no answer, no log line and no callback.
    if (!r) return;
    BaseWebServerClient::processRequest(r, rootArg);
    // A null root argument means the client's own root.
    respond(r, [&] { answer(r, rootArg.isNull() ? root : rootArg); });
}

// Returning false leaves the request to the worker. That happens for pages, for requests with a
// callback, for paths that escape the root, and for anything that looks up as other than a regular
// file.
bool WebServerClient::answerAtOnce(const rt::Ref<HTTPRequest>& r) {
    // Pages and the completion callback run Lua, which lives on the worker.
    if (!r || !onProcessRequestComplete.isNull()) return false;
    const std::string decoded = rt::StringTools::urlDecode(r->url).str();
    if (endsWithLua(decoded) || !staysInside(decoded)) return false;
    // Uses root without canonicalizing it, as answer does for the server's root.
    ServedFile file(root.str(), root.str() + decoded, ServedFile::Open::looking);
    const String kept = openToServe(file, decoded);
    if (file.kind() != ServedFile::Kind::regular) return false;  // listings and 404 pages: the worker's
    // The base processing runs here only once the file is known to be served at once.
    BaseWebServerClient::processRequest(r, String());
    respond(r, [&] { serve(file, decoded, kept); });
    return true;
}

// The log line and the callback follow only an answer that did not throw; a failure is rethrown
// after the connection is answered or closed.
void WebServerClient::respond(const rt::Ref<HTTPRequest>& r, const std::function<void()>& answering) {
    try {
        answering();
    } catch (...) {
        // Half a response cannot be mended: close. Nothing sent yet: say so.
        if (responseStarted()) {
            // Part of the head or body is already out, so a 500 cannot follow it; shutting both
            // directions ends the response.
            socket->shutdown(true, true);
        } else {
            try {
                setError(500, String("Internal Server Error"), String());
                // This inner catch swallows a failure while writing the 500, so the original
                // exception is the one rethrown.
                finalize();
            } catch (...) {}
        }
        throw;
    }
    logHTTPRequest(r);
    if (!onProcessRequestComplete.isNull()) {
        const Dynamic args[] = {Dynamic(r->url), Dynamic(responseCode.code), Dynamic(responseCode.text)};
        rt::callFunction(onProcessRequestComplete, rt::Args(args, 3));
    }
}

// A base other than the root is canonicalized, and one that cannot be resolved answers 404.
// servingRoot_ is set so that listable checks entries against this base.
void WebServerClient::answer(const rt::Ref<HTTPRequest>& r, const String& base) {
    const std::string decoded = rt::StringTools::urlDecode(r->url).str();
    const std::string realBase =
        base == root ? root.str() : canonicalFolder(base.str());  // the server's root is canonical
    if (!staysInside(decoded) || realBase.empty()) {
        notFound();
        return;
    }
    servingRoot_ = realBase;
    ServedFile file(realBase, realBase + decoded, ServedFile::Open::looking);
    const String kept = openToServe(file, decoded);
    if (file.kind() == ServedFile::Kind::regular) serve(file, decoded, kept);
    else if (file.kind() == ServedFile::Kind::directory) answerFolder(file.path(), realBase, r->url);
    else if (file.kind() == ServedFile::Kind::failed) rt::throwError(String("Can't open file: " + file.path()));
    else notFound();
}

// An index file that is not regular, such as a folder named "index.html", falls through to the
// folder's listing.
void WebServerClient::answerFolder(const std::string& folder, const std::string& realBase, const String& url) {
    const String index = findIndexFile(String(folder));
    if (!index.isNull()) {
        ServedFile file(realBase, index.str(), ServedFile::Open::looking);
        const String kept = openToServe(file, index.view());
        if (file.kind() == ServedFile::Kind::regular) {
            serve(file, index.view(), kept);
            return;
        }
    }
    fileNotFound(String(folder), url, String());
}

String WebServerClient::openToServe(ServedFile& file, std::string_view name) const {
    // The order matters: a page stays unopened because pageText reads it. A small file already
    // kept returns its bytes without being opened. Any other regular file is opened here, after
    // its size was taken from the look.
    if (file.kind() != ServedFile::Kind::regular || endsWithLua(name)) return String();  // a page: pageText reads it
    if (smallFiles && file.status().st_size <= off_t(kFileChunk))
        if (String kept = smallFiles->find(file.path(), file.status()); !kept.isNull()) return kept;
    file.openLooked();
    return String();
}

void WebServerClient::serve(ServedFile& file, std::string_view name, const String& kept) {
    // The type is set before any branch, so pages, kept bytes and opened files all carry it.
    responseHeaders->set(String("Content-Type"), Dynamic(getFileContentType(String(name))));
    if (endsWithLua(name)) runPage(file);
    else if (!kept.isNull()) sendWhole(kept.view());
    else sendOpenFile(file.release(), file.status(), file.path(), smallFiles.get());
}

void WebServerClient::notFound() {
    responseCode = {404, String("Not Found")};
    // A null path skips the listing branch, so the error page is sent.
    fileNotFound(String(), request ? request->url : String(), String());
}

// Does nothing when the client has no PageWatch; watching_ then stays false and runPage treats the
// page as finished.
void WebServerClient::watchPage(std::function<void()> stop) {
    if (!pages) return;
    pages->begin(pageTimeLimit, std::move(stop), this);
    watching_ = true;
    // peerLeft sets the flag before it looks for this page: one of the two sees the other.
    if (left_.load()) pages->abandon(this);
}

void WebServerClient::peerLeft() {
    left_.store(true);
    if (pages) pages->abandon(this);
}

// A kept text is matched by path and status, so a changed file is read again.
rt::String WebServerClient::pageText(ServedFile& file) {
    if (pageTexts)
        if (String kept = pageTexts->find(file.path(), file.status()); !kept.isNull()) return kept;
    // No script is this long; a file that is (a sparse one, say) is never taken into memory.
    if (file.status().st_size > kMostPageBytes) rt::throwError(String("Page too large to run: " + file.path()));
    FileCloser reading{file.openForReading()};
    if (reading.fd < 0) rt::throwError(String("Can't open page: " + file.path()));
    // The page as it was when looked at: its size then is what is read.
    std::string text(size_t(file.status().st_size), '\0');
    size_t got = 0;
    // Stops at end of file or when the buffer is full; a negative read throws.
    for (ssize_t n; got < text.size() && (n = ::read(reading.fd, text.data() + got, text.size() - got)) != 0;) {
        if (n < 0) rt::throwError(String("Can't read page: " + file.path()));
        got += size_t(n);
    }
    // A file that shrank since it was looked at yields the shorter text. It is not kept, because
    // got no longer equals the size in the key's status.
    text.resize(got);
    String page(text);
    if (pageTexts && got == size_t(file.status().st_size)) pageTexts->keep(file.path(), file.status(), page);
    return page;
}

void WebServerClient::runPage(ServedFile& file) {
    // A departed client gets a 503 without the page being read or run.
    if (left_.load()) {
        setError(503, String("Service Unavailable"), String("The client has left"));
        finalize();  // goes nowhere; the request is still logged
        return;
    }
    // A client that sent more requests but takes none of the answers gets no more pages made for
    // it while a page's worth waits unsent.
    auto* queue = dynamic_cast<ConnectionOutput*>(output.get());
    // The check applies only when output is a ConnectionOutput and a bound is set. With a bound of
    // 1,048,576 and 2 MB queued, the answer is 503 with Retry-After 1.
    if (queue && maxBufferedBytes > 0 && double(queue->queuedBytes()) >= maxBufferedBytes) {
        setError(503, String("Service Unavailable"), String("Earlier answers wait for the client"));
        setHeader(String("Retry-After"), String("1"));
        finalize();
        return;
    }
    const String text = pageText(file);
    PageRunner runner;
    {
        std::lock_guard<std::mutex> g(runnerLock);
        runner = pageRunner();
    }
    // The copy is called outside runnerLock; with no runner, ran is false.
    const bool ran = runner && runner(*this, luaManager, request->url, text);
    PageWatch::Outcome outcome = PageWatch::Outcome::finished;
    // end is called only when watchPage registered this page; otherwise the outcome stays finished
    // and only ran decides.
    if (watching_) {
        outcome = pages->end();
        watching_ = false;
    }
    // The watch's own ending comes first: it ends the page's session, which the runner reports as
    // a page it could not finish.
    if (outcome == PageWatch::Outcome::timedOut) {
        char limit[32];
        // %g prints a limit of 60 as "60" and a limit of 0.5 as "0.5".
        std::snprintf(limit, sizeof limit, "%g", pageTimeLimit);
        const std::string why = "The page ran past its time limit of " + std::string(limit) + " s";
        WebServer::error(String(why + ": " + request->url.str()));
        setError(503, String("Service Unavailable"), String(why));
    } else if (outcome == PageWatch::Outcome::abandoned) {
        WebServer::error(String("The client left before its page ended: " + request->url.str()));
        setError(503, String("Service Unavailable"), String("The client has left"));
    } else if (outcome == PageWatch::Outcome::stopped) {
        setError(503, String("Service Unavailable"), String("The server is stopping"));
    } else if (!ran) {
        setError(503, String("Service Unavailable"), String("No Lua session can run the page now"));
    }
    // Every outcome reaches this one finalize, with or without the error set above.
    finalize();
}

String WebServerClient::findFile(const String& path) {
    struct stat st {};
    // stat follows links, so a link to a regular file is served as that file.
    if (path.isNull() || ::stat(path.c_str(), &st) != 0) return String();
    // A folder without an index file gives null.
    if (S_ISDIR(st.st_mode)) return findIndexFile(path);
    return S_ISREG(st.st_mode) ? path : String();  // pipes, devices and sockets are never served
}

// Before any answer sets servingRoot_, entries are checked against the client's root.
bool WebServerClient::listable(const std::string& full) const {
    struct stat st {};
    if (::stat(full.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) return false;
    return isBelow(realPath(full), servingRoot_.empty() ? root.str() : servingRoot_);  // links out are refused
}

// An entry is kept as soon as its name matches any name and type pair. With both "index.html" and
// "index.htm" present, the directory's own order decides which one wins. The iterator throws when
// the folder cannot be read.
String WebServerClient::findIndexFile(const String& dir) {
    for (const fs::directory_entry& e : fs::directory_iterator(dir.str())) {
        const std::string name = e.path().filename().string();
        for (const Dynamic& n : indexFileNames->items())
            for (const Dynamic& t : indexFileTypes->items())
                if (name == rt::toString(n).str() + "." + rt::toString(t).str()) return String(joined(dir.str(), name));
    }
    return String();
}

rt::Dynamic WebServerClient::listingEntry(const std::string& full, const std::string& name, const std::string& link) {
    struct stat st {};
    // A status failure throws and fails the whole listing, while an unreadable subfolder only
    // drops its own entry.
    if (::stat(full.c_str(), &st) != 0) rt::throwError(String("Can't read file status: " + full));
    auto e = rt::make<rt::Anon>();
    e->set(String("modified"), Dynamic(modifiedText(st.st_mtime)));
    e->set(String("name"), Dynamic(html(name)));
    e->set(String("path"), Dynamic(html(link)));
    if (S_ISDIR(st.st_mode)) {
        int items = 0;
        std::error_code ec;
        for (fs::directory_iterator it(full, ec), end; !ec && it != end; it.increment(ec)) ++items;
        if (ec) {
            rt::trace(Dynamic(String("Can't read directory: " + full)));
            return Dynamic();
        }
        // The presence of "items" is what fileNotFound uses to sort an entry into dirs rather than
        // files.
        e->set(String("items"), Dynamic(items));
    } else {
        e->set(String("size"), sizeText(uintmax_t(st.st_size)));
    }
    return Dynamic(e);
}

void WebServerClient::fileNotFound(const String& path, const String& url, const String& content) {
    std::error_code ec;
    // An existing folder is answered with its listing under the current response code; anything
    // else gets a 404 with the given content or the error page.
    if (!path.isNull() && fs::is_directory(path.str(), ec)) {
        auto files = rt::make<rt::Array>(), dirs = rt::make<rt::Array>();
        const std::string decodedUrl = rt::StringTools::urlDecode(url).str();
        const std::string linkBase =
            "/" + (decodedUrl.empty() || decodedUrl.back() == '/' ? decodedUrl : decodedUrl + "/");
        for (const fs::directory_entry& d : fs::directory_iterator(path.str())) {
            const std::string name = d.path().filename().string();
            const std::string full = joined(path.str(), name);
            // Uses servingRoot_, so the listing offers only entries that stay below the base of
            // this request.
            if (!listable(full)) continue;  // what the server would refuse is not offered
            Dynamic entry = listingEntry(full, name, encodedLink(linkBase + name));
            if (entry.isNull()) continue;
            (entry.as<rt::Anon>()->find("items") ? dirs : files)->push(entry);
        }
        auto context = rt::make<rt::Anon>();
        std::string address = WebServer::name;
        // When the socket reports its host, the listing's address reads "Lua Server host:port".
        if (rt::Ref<rt::Anon> here = socket->host()) {
            address += " " + rt::toString(here->get("host")).str() + ":" + std::to_string(here->get("port").asInt());
        }
        context->set(String("address"), Dynamic(html(address)));
        context->set(String("files"), Dynamic(files));
        context->set(String("dirs"), Dynamic(dirs));
        context->set(String("path"), Dynamic(html(decodedUrl)));
        sendData(createTemplateHtml(String("assets/html/index.html"), Dynamic(context)));
        return;
    }
    String body = content;
    if (body.isNull()) {
        auto context = rt::make<rt::Anon>();
        context->set(String("status"), Dynamic("Not Found"));
        context->set(String("content"), Dynamic("<h1>404 Not Found</h1>"));
        context->set(String("code"), Dynamic(404));
        body = createTemplateHtml(String("assets/html/error.html"), Dynamic(context));
    }
    responseCode = {404, String("Not Found")};
    sendData(body);
}

void WebServerClient::sendFile(const String& path) {
    // Never waits: a pipe swapped in after a check must not hold the thread in open().
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) rt::throwError(String("Can't open file: ") + path);
    FileCloser closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) rt::throwError(String("Can't read file status: ") + path);
    if (!S_ISREG(st.st_mode)) {
        notFound();
        return;
    }
    sendOpenFile(closer.release(), st, path.str());
}

// Takes ownership of fd in every case. Above kFileChunk the descriptor passes to sendHeadAndFile
// with Content-Length set; otherwise it is read here and closed on return.
void WebServerClient::sendOpenFile(int fd, const struct stat& st, const std::string& path, PageTexts* keepIn) {
    FileCloser closer{fd};
    const size_t size = size_t(st.st_size);
    // A small file goes out with its head in one piece; a larger one from the file to the
    // connection, kernel to kernel, as the peer takes it.
    if (size > kFileChunk) {
        responseHeaders->set(String("Content-Length"), Dynamic(String(std::to_string(size))));
        sendHeadAndFile(closer.release(), 0, size);
        return;
    }
    char first[kFileChunk];
    size_t got = 0;
    while (got < size) {
        ssize_t n = ::read(fd, first + got, size - got);
        // A read of zero means end of file before the promised size; the head has not gone out
        // yet, so respond can still answer 500.
        if (n <= 0) rt::throwError(String("File shrank while it was sent: " + path));  // the head promised more
        got += size_t(n);
    }
    // Kept by the status it had before the read: any change since shows in the next look. A
    // file changed lately is read each time, without a copy or a wait for the others' finds.
    if (keepIn && PageTexts::settled(st)) keepIn->keep(path, st, String(first, size));
    sendWhole(std::string_view(first, size));
}

void WebServerClient::sendWhole(std::string_view bytes) {
    responseHeaders->set(String("Content-Length"), Dynamic(String(std::to_string(bytes.size()))));
    // The head and the body go out in one call, after Content-Length is set to the body's size.
    sendHead(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void WebServerClient::logHTTPRequest(const rt::Ref<HTTPRequest>& r) {
    std::string method = "GET";
    auto* known = r ? r->method.as<rt::EnumValue>() : nullptr;
    // Method index 1 logs "POST"; index 0 or a null method logs "GET"; any other value is logged
    // as its text in upper case. A null or empty URL is logged as "/".
    if (known && known->index() == 1) method = "POST";
    else if (r && !r->method.isNull() && !(known && known->index() == 0)) {
        method = rt::toString(r->method).str();
        for (char& c : method) c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    AccessLog::write(method, r && !r->url.isNull() && !r->url.empty() ? r->url.view() : std::string_view("/"));
}

String WebServerClient::getDateTime(const Dynamic& date) {
    auto* d = date.as<rt::Date>();
    // getTime is in milliseconds, so 90,500 ms gives 90 s. A value that is not a Date gives the
    // current time.
    std::time_t t = d ? std::time_t(d->getTime() / 1000) : std::time(nullptr);
    return String(localTime(t, "%Y-%m-%d %H:%M:%S"));
}

rt::Ref<rt::Object> WebServerClient::createTemplate(const String& path) {
    String text = project::ProjectHelper::readAsset(path);
    // A missing asset throws instead of giving an empty template.
    if (text.isNull()) rt::throwError(String("Missing asset ") + path);
    return rt::make<rt::Template>(text);
}

String WebServerClient::createTemplateHtml(const String& path, const Dynamic& context) {
    auto t = createTemplate(path);
    // A null context runs the template against an empty object.
    return static_cast<rt::Template*>(t.get())->execute(context.isNull() ? Dynamic(rt::make<rt::Anon>()) : context);
}

// Exposes these members to scripts under the names given; root is the only field registered as
// nullable.
RT_REGISTER(WebServerClient, "WebServerClient", [](rt::ClassBuilder<WebServerClient>& b) {
    b.extends<BaseWebServerClient>()
        .constructor<rt::Ref<rt::Socket>, String, Dynamic>("socket, root, manager")
        .field<&WebServerClient::indexFileNames>("indexFileNames")
        .field<&WebServerClient::indexFileTypes>("indexFileTypes")
        .field<&WebServerClient::onProcessRequestComplete>("onProcessRequestComplete")
        .field<&WebServerClient::root>("root", rt::nullable)
        .field<&WebServerClient::luaManager>("luaManager")
        .method<&WebServerClient::findFile>("findFile(path)")
        .method<&WebServerClient::findIndexFile>("findIndexFile(dir)")
        .method<&WebServerClient::fileNotFound>("fileNotFound(path, url, content)")
        .method<&WebServerClient::sendFile>("sendFile(path)")
        .staticMethod<&WebServerClient::logHTTPRequest>("logHTTPRequest")
        .staticMethod<&WebServerClient::getDateTime>("getDateTime(date)")
        .staticMethod<&WebServerClient::createTemplate>("createTemplate(path)")
        .staticMethod<&WebServerClient::createTemplateHtml>("createTemplateHtml(path, context)");
});

}  // namespace kestrin::net
