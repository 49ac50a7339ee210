#pragma once
// A small HTTP load generator for the network benches: keep-alive connections on loopback, each
// sending one request after the other, with the latency of every request.
#include <string>

namespace benchload {

struct LoadResult {
    double requestsPerSecond = 0;
    double p99Micros = 0;
    long failures = 0;
    long requests = 0;
};

// `connections` keep-alive connections to 127.0.0.1:port asking for `path` for `seconds`.
LoadResult run(int port, const std::string& path, int connections, double seconds);

// A blocking connection to 127.0.0.1:port, or -1.
int connectLoopback(int port);

// A free port on 127.0.0.1.
int freePort();

// User and system seconds the process `pid` has spent so far, all its threads.
double processCpuSeconds(int pid);
// Resident memory of the process `pid` in KB.
long residentKb(int pid);

// This program run again with `variable` set to `value` (so its main serves instead of
// measuring), until the object ends; pid() is -1 when it could not start.
class ChildProcess {
public:
    ChildProcess(const char* variable, const std::string& value);
    ~ChildProcess();
    int pid() const { return pid_; }

private:
    int pid_ = -1;
};

// nginx with one worker serving `root` on a free port, for as long as the object lives; port()
// is 0 when nginx is not installed or does not start.
class Nginx {
public:
    explicit Nginx(const std::string& root);
    ~Nginx();
    int port() const { return port_; }
    // User and system seconds the worker process has spent so far.
    double workerCpuSeconds() const;

private:
    int pid_ = -1;
    int port_ = 0;
    std::string dir_;
};

}  // namespace benchload
