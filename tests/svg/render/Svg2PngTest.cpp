// The svg2png bundle through the player binary: a document becomes a PNG of its size on white,
// a document that cannot load is reported with exit status 1, relative names mean the caller's
// folder and the document's folder, and images arrive over HTTP.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "kit/raster/ImageCodec.hpp"
#include "support/ReferenceImage.hpp"

namespace fs = std::filesystem;

namespace {

// status stays -1 when the player could not be started or did not exit normally; out holds its
// stdout and stderr together.
struct Outcome {
    int status = -1;
    std::string out;
};

// `from`: the folder the player is started in (the test's own when empty); `scale`: SVG_SCALE.
Outcome svg2png(const fs::path& in, const fs::path& out, const fs::path& from = {}, const std::string& scale = {}) {
    // Builds one shell line: an optional cd into from, SVG_SCALE when given, then headless mode,
    // the input and output names, the player binary and the svg2png bundle, with stderr joined to
    // stdout. Relative in and out names are therefore taken from the folder the command runs in.
    std::string command = (from.empty() ? "" : "cd '" + from.string() + "' && ") +
                          (scale.empty() ? "" : "SVG_SCALE='" + scale + "' ") + "KESTRIN_HEADLESS=1 SVG_IN='" +
                          in.string() + "' SVG_OUT='" + out.string() + "' '" +
                          (fs::path(KESTRIN_BIN_DIR) / "kestrin").string() + "' '" +
                          (fs::path(KESTRIN_SOURCE_DIR) / "examples/svg2png").string() + "' 2>&1";
    Outcome run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    // The pipe is drained until it closes, which happens when the player ends.
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    int status = ::pclose(pipe);
    // pclose returns the wait status, so the exit code is taken only on a normal exit.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

fs::path scratch(const std::string& name) {
    // The process id in the name keeps parallel runs of this test binary from sharing files.
    return fs::temp_directory_path() / ("kestrin_svg2png_" + std::to_string(::getpid()) + "_" + name);
}

TEST(Svg2Png, WritesTheDocumentAtItsSizeOnWhite) {
    fs::path out = scratch("shapes.png");
    Outcome run = svg2png(fs::path(KESTRIN_TEST_DIR) / "fixtures/shapes.svg", out);
    ASSERT_EQ(run.status, 0) << run.out;
    std::vector<uint8_t> bytes = readFileBytes(out.string());
    fs::remove(out);
    nme::Surface png;
    std::string error;
    ASSERT_TRUE(nme::decodeImage(bytes.data(), bytes.size(), png, error)) << error;
    // The fixture draws red at 10,10.
    EXPECT_EQ(png.at(10, 10), 0xffff0000u);
    EXPECT_EQ(png.at(63, 0), 0xffffffffu);  // opaque white where nothing is drawn
    // Its own reference: svg2png draws through BitmapData.draw, whose edges are covered on
    // Cairo's finer grid, not the plain renders' fast one.
    EXPECT_TRUE(matchesReference(png, "svg2png_shapes", 16));
}

// At scale 4, the 30 x 20 document becomes 120 x 80, and the rect's left edge 10.5 lands at 42, so
// column 41 stays white.
TEST(Svg2Png, AScaleDrawsTheDocumentThatManyTimesItsSize) {
    fs::path in = scratch("scaled.svg"), out = scratch("scaled.png");
    std::ofstream(in) << "<svg xmlns='http://www.w3.org/2000/svg' width='30' height='20'>"
                         "<rect x='10.5' width='5' height='20' fill='#ff0000'/></svg>";
    Outcome run = svg2png(in, out, {}, "4");
    ASSERT_EQ(run.status, 0) << run.out;
    std::vector<uint8_t> bytes = readFileBytes(out.string());
    nme::Surface png;
    std::string error;
    ASSERT_TRUE(nme::decodeImage(bytes.data(), bytes.size(), png, error)) << error;
    EXPECT_EQ(png.width, 120);
    EXPECT_EQ(png.height, 80);
    EXPECT_EQ(png.at(41, 40), 0xffffffffu);
    EXPECT_EQ(png.at(42, 40), 0xffff0000u);  // a half unit is two whole pixels
    // Each rejected scale must exit with 1, name SVG_SCALE in its output and write no file; out is
    // removed first so that a leftover cannot pass the check.
    for (const char* bad : {"0", "-2", "many", "1000"}) {
        fs::remove(out);
        run = svg2png(in, out, {}, bad);
        EXPECT_EQ(run.status, 1) << bad;
        EXPECT_NE(run.out.find("SVG_SCALE"), std::string::npos) << run.out;
        EXPECT_FALSE(fs::exists(out));
    }
    fs::remove(in);
    fs::remove(out);
}

TEST(Svg2Png, ADocumentThatCannotLoadExitsWithOne) {
    struct Case {
        const char* text;  // null: no such file
        const char* message;
    };
    const Case cases[] = {
        {"<svg", "Xml parse error"},
        {"<html/>", "Not an SVG file (html)"},
        {nullptr, "cannot read"},
    };
    for (const Case& c : cases) {
        fs::path in = scratch("in.svg"), out = scratch("out.png");
        // With no text, the input file is never written, giving the missing-file case.
        if (c.text) std::ofstream(in) << c.text;
        Outcome run = svg2png(in, out);
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
        EXPECT_FALSE(fs::exists(out));
        fs::remove(in);
    }
}

// Answers one HTTP request on 127.0.0.1 with `body` as a PNG, then closes; gives up after 10 s.
class OneShotServer {
public:
    // The zeroed address has port 0, so bind takes any free port and getsockname reads it back; if
    // any step fails, port_ stays 0 and no thread starts, which the test's port check catches.
    explicit OneShotServer(std::vector<uint8_t> body) : body_(std::move(body)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof at;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size) != 0)
            return;
        port_ = ntohs(at.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // Joining first lets serve finish, by answering or after its timeout, before the listener
    // closes.
    ~OneShotServer() {
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }
    int port() const { return port_; }
    bool served() const { return served_; }

private:
    // Waits up to 10 s for one connection, then reads until the blank line ending the headers or
    // until 10 s pass with no data; the request is never inspected, and the same PNG goes out for
    // any path.
    void serve() {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, 10000) != 1) return;
        int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) return;
        std::string request;
        char buffer[1024];
        pollfd reading{client, POLLIN, 0};
        while (request.find("\r\n\r\n") == std::string::npos && ::poll(&reading, 1, 10000) == 1) {
            ssize_t n = ::read(client, buffer, sizeof buffer);
            if (n <= 0) break;
            request.append(buffer, size_t(n));
        }
        std::string head =
            "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + std::to_string(body_.size()) +
            "\r\nConnection: close\r\n\r\n";
        std::string answer = head + std::string(body_.begin(), body_.end());
        // served_ is true only when a single write sends the whole header and body.
        served_ = ::write(client, answer.data(), answer.size()) == ssize_t(answer.size());
        ::close(client);
    }

    std::vector<uint8_t> body_;
    int listener_ = -1;
    int port_ = 0;
    bool served_ = false;
    std::thread thread_;
};

// An 8 x 8 PNG of one colour.
std::vector<uint8_t> pngOf(uint32_t argb) { return nme::encodePng(nme::Surface(8, 8, argb), false); }

TEST(Svg2Png, RelativeNamesAndImagesFromFilesAndHttp) {
    // The caller's folder holds the output; the document and its image lie in a folder below it.
    fs::path caller = scratch("caller");
    fs::create_directories(caller / "doc");
    std::vector<uint8_t> green = pngOf(0xff00ff00u);
    std::ofstream(caller / "doc/green.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(green.data()), std::streamsize(green.size()));
    OneShotServer server(pngOf(0xff0000ffu));
    ASSERT_GT(server.port(), 0);
    std::ofstream(caller / "doc/in.svg")
        << "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
           "width='32' height='16'>"
           "<image width='16' height='16' xlink:href='green.png'/>"
           "<image x='16' width='16' height='16' xlink:href='http://127.0.0.1:"
        << server.port() << "/blue.png'/></svg>";
    // Run from caller, doc/in.svg and out.png are taken from caller, while green.png is found
    // beside the document in caller/doc.
    Outcome run = svg2png("doc/in.svg", "out.png", caller);
    ASSERT_EQ(run.status, 0) << run.out;
    std::vector<uint8_t> bytes = readFileBytes((caller / "out.png").string());
    // The folder is removed right after reading, before any assertion can stop the test.
    fs::remove_all(caller);
    nme::Surface png;
    std::string error;
    ASSERT_TRUE(nme::decodeImage(bytes.data(), bytes.size(), png, error)) << error;
    EXPECT_EQ(png.at(4, 8), 0xff00ff00u);  // beside the document
    EXPECT_EQ(png.at(28, 8), 0xff0000ffu);  // over HTTP
    EXPECT_TRUE(server.served());
}

}  // namespace
