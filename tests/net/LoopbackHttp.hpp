#pragma once
// Raw HTTP peers on 127.0.0.1 for the page server's tests: plain descriptors, whole answers read
// under a deadline, and a probe that times one fresh request.
#include <string>
#include <string_view>

namespace nettest {

// A connected TCP descriptor (-1 on failure); non-blocking ones may still be connecting.
int connectLoopback(int port, bool nonBlocking = false);
void sendAll(int fd, std::string_view bytes);

struct Answer {
    int status = 0;  // 0: no whole answer came
    std::string head;
    std::string body;
    bool closed = false;  // the server ended the connection after it (or instead of it)
};
// One whole answer (head and Content-Length body) within `seconds`; with `thenEnd`, also waits
// (within the same time) to see whether the connection ends after it.
Answer readAnswer(int fd, double seconds, bool thenEnd = false);

struct Probe {
    int status = 0;
    double seconds = 0;
};
// A new connection asking for `path`, timed up to its answer (`limit` seconds at most).
Probe probe(int port, const std::string& path, double limit = 5);

}  // namespace nettest
