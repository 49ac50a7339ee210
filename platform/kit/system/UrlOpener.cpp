/*
 * Checks an address first: it must be non-empty, have an http, https or mailto scheme and contain
 * no control characters. It then starts an opener program with posix_spawnp, passing the address
 * as that program's single argument. openUrl leaves a detached thread to reap the child;
 * openUrlWith waits itself and returns the exit code.
 */
#include "kit/system/UrlOpener.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "kit/errors/Error.hpp"

extern char** environ;

namespace nme {

namespace {

constexpr const char* kDesktopOpener = "xdg-open";

// Lower-cased scheme, or "" when the text has none.
std::string schemeOf(std::string_view url) {
    size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    std::string scheme;
    for (char c : url.substr(0, colon)) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
        scheme.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    }
    return scheme;
}

void check(const rt::String& url) {
    if (url.isNull() || url.empty()) throwKitError<ArgumentError>(2004, "openUrl: no address given.");
    std::string scheme = schemeOf(url.view());
    // The comparison uses the lower-cased scheme, so "HTTPS:" passes; an empty scheme is refused
    // here as well.
    if (scheme != "http" && scheme != "https" && scheme != "mailto")
        throw rt::Thrown(rt::Dynamic(rt::make<SecurityError>(
            rt::String("openUrl: only http, https and mailto addresses are opened, not: ") + url, 2148)));
    // Bytes below 0x20 and the byte 0x7F are refused. Bytes of 0x80 and above, as in UTF-8 text,
    // pass.
    for (unsigned char c : url.view())
        if (c < 0x20 || c == 0x7F) throwKitError<ArgumentError>(2004, "openUrl: the address holds control characters.");
}

pid_t spawn(const char* program, const rt::String& url) {
    std::string target = url.str();
    char* argv[] = {const_cast<char*>(program), target.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp searches PATH for the program and reports failure through its return value,
    // which strerror turns into the message.
    int rc = posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
    if (rc != 0)
        throw rt::Thrown(rt::Dynamic(
            rt::make<IOError>(rt::String("openUrl: cannot start ") + program + ": " + std::strerror(rc), 2032)));
    return pid;
}

}  // namespace

void openUrl(const rt::String& url) {
    check(url);
    pid_t pid = spawn(kDesktopOpener, url);
    // Reaped in the background so no zombie stays behind.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
}

int openUrlWith(const char* program, const rt::String& url) {
    check(url);
    pid_t pid = spawn(program, url);
    int status = 0;
    // The wait is retried when a signal interrupts it. An opener that ended by a signal rather
    // than exiting yields -1.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace nme
