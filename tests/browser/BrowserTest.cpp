// Headless Chromium as the page server's client, the server run by the built player: it loads a
// listing and follows its links, posts forms to a ".lua" page urlencoded and as multipart with a
// file, and fetches a file whose name has blanks and non-ASCII letters.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "support/NetTestSupport.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kOddName =
    "\xC3\xBCn\xC3\xAF c\xC3\xB6"
    "d\xC3\xA9 file.txt";  // "ünï cödé file.txt"
const std::string kOddContent = "\xC3\xBCn\xC3\xAF file content\n";

std::string output(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    char buf[4096];
    for (size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    if (p) ::pclose(p);
    return out;
}

std::string chromium() {
    for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (::access(path, X_OK) == 0) return path;
    return "";
}

// The player serving a copy of site/ from a bundle of its own; a page of the bundle stops it.
class PlayedSite {
public:
    PlayedSite()
        : bundle(fs::temp_directory_path() / ("kestrin-browser-" + std::to_string(::getpid()))),
          port(nettest::freePort()) {
        fs::remove_all(bundle);
        const fs::path site = bundle / "assets" / "project" / "site";
        fs::create_directories(site.parent_path());
        fs::copy(fs::path(KESTRIN_TEST_DIR) / "site", site, fs::copy_options::recursive);
        std::ofstream(site / kOddName, std::ios::binary) << kOddContent;
        const std::string at = "\"127.0.0.1\", " + std::to_string(port);
        std::ofstream(site / "quit.lua") << "Lib.WebServer.stop(" << at << ")\n";
        std::ofstream(bundle / "assets" / "config.xml") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                                           "<config startPath=\"/main.lua\" title=\"browser\" />\n";
        std::ofstream(bundle / "assets" / "project" / "main.lua")
            << "Lib.WebServer.start(" << at << ", \"assets/project/site\", nil)\n"
            << "while not Lib.WebServer.isStarted(" << at << ") do Lib.Sys.sleep(0.01) end\n"
            << "while Lib.WebServer.isStarted(" << at << ") do Lib.Sys.sleep(0.05) end\n"
            << "Lib.Media.System.exit(0)\n";
        pid = ::fork();
        if (pid == 0) {
            ::setenv("KESTRIN_HEADLESS", "1", 1);
            const std::string player = std::string(KESTRIN_BIN_DIR) + "/kestrin";
            ::execl(player.c_str(), player.c_str(), bundle.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0;
             i < 500 &&
             output("curl -s -o /dev/null -w '%{http_code}' http://127.0.0.1:" + std::to_string(port) + "/") != "200";
             ++i)
            std::this_thread::sleep_for(20ms);
    }
    ~PlayedSite() {
        output("curl -s -m 5 -o /dev/null http://127.0.0.1:" + std::to_string(port) + "/quit.lua");
        int status = 0;
        for (int i = 0; i < 250 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(20ms);
        if (::waitpid(pid, &status, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        fs::remove_all(bundle);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    fs::path bundle;
    int port;
    pid_t pid = -1;
};

class Browser : public ::testing::Test {
protected:
    void SetUp() override {
        binary = chromium();
        if (binary.empty())
            GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh installs it): no browser test";
        profile = fs::temp_directory_path() / ("kestrin-chromium-" + std::to_string(::getpid()));
    }
    void TearDown() override { fs::remove_all(profile); }
    // The page's DOM once its scripts and any navigation they start have run.
    std::string dom(const std::string& url) {
        return output("timeout 60 '" + binary +
                      "' --headless --no-sandbox --disable-gpu --no-first-run --user-data-dir='" + profile.string() +
                      "' --virtual-time-budget=5000 --dump-dom '" + url + "' 2>/dev/null");
    }
    static std::vector<std::string> links(const std::string& html) {
        std::vector<std::string> out;
        static const std::regex href("href=\"([^\"]*)\"");
        for (std::sregex_iterator it(html.begin(), html.end(), href), end; it != end; ++it) out.push_back((*it)[1]);
        return out;
    }
    static std::string field(const std::string& html, const std::string& id) {
        const std::string open = "<pre id=\"" + id + "\">";
        size_t at = html.find(open);
        if (at == std::string::npos) return "<missing>";
        at += open.size();
        return html.substr(at, html.find("</pre>", at) - at);
    }

    std::string binary;
    fs::path profile;
};

}  // namespace

TEST_F(Browser, ListingFormsAndAnOddlyNamedFile) {
    PlayedSite site;
    const std::string listing = dom(site.url("/"));
    ASSERT_NE(listing.find("Index of /"), std::string::npos) << listing;
    const std::vector<std::string> hrefs = links(listing);
    const std::string oddLink = "/%C3%BCn%C3%AF%20c%C3%B6d%C3%A9%20file.txt";
    for (const std::string& expected : {std::string("/dir%20with%20space/"), std::string("/echo.lua"), oddLink})
        EXPECT_NE(std::find(hrefs.begin(), hrefs.end(), expected), hrefs.end()) << expected << " in\n" << listing;

    // Following the folder's link lists the folder.
    EXPECT_NE(dom(site.url("/dir%20with%20space/")).find("inner.txt"), std::string::npos);

    // The browser fetches the file by the listing's link and shows the bytes it got.
    const std::string bytes = field(dom(site.url("/check.html#" + oddLink)), "bytes");
    std::string expected;
    for (unsigned char c : kOddContent) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", c);
        expected += hex;
    }
    EXPECT_EQ(bytes, expected);

    // An urlencoded form: the page decodes what it was sent.
    const std::string posted = dom(site.url("/form.html"));
    EXPECT_EQ(field(posted, "title"), "Two words &amp; a=b+c \xC3\xBCn\xC3\xAF") << posted;
    EXPECT_EQ(field(posted, "note"), "100% sure?");

    // A multipart form with a file: each part under its name, the file's name beside it.
    const std::string multipart = dom(site.url("/multipart.html"));
    EXPECT_EQ(field(multipart, "title"), "Two words &amp; a=b+c \xC3\xBCn\xC3\xAF") << multipart;
    EXPECT_EQ(field(multipart, "upload"), "line one\nline two \xC3\xBC\n");
    EXPECT_EQ(field(multipart, "upload.filename"), "n\xC3\xB8te 1.txt");
}
