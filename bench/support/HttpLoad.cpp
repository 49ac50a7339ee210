/*
 * Drives loopback HTTP load and manages the processes the benches measure. run starts one thread
 * per connection. Each thread sends a fixed GET over a keep-alive socket from connectTo, reads
 * each full reply with readResponse, and records the latency in its own vector. The threads share
 * only the failure counter and the deadline. After all threads join, the vectors are merged to
 * give throughput and the 99th percentile. Nginx writes a config into a per-process temp
 * directory, spawns the server on a port from freePort, and polls until it accepts; ChildProcess
 * respawns this program with one extra environment variable.
 */
#include "HttpLoad.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace benchload {

namespace {

using Clock = std::chrono::steady_clock;

int connectTo(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// Reads one whole response (head and Content-Length body); false when the connection failed.
bool readResponse(int fd, std::string& buf) {
    size_t headEnd;
    char chunk[65536];
    // buf may already hold bytes read past the previous reply, so the search covers the whole
    // buffer and a reply that arrived early is found without another recv.
    while ((headEnd = buf.find("\r\n\r\n")) == std::string::npos) {
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buf.append(chunk, size_t(n));
    }
    // Only these two spellings are matched, and only inside the head; a reply with neither, such
    // as a chunked body, returns false and counts as a failure.
    size_t at = buf.find("Content-Length: ");
    if (at == std::string::npos || at > headEnd) {
        at = buf.find("content-length: ");
        if (at == std::string::npos || at > headEnd) return false;
    }
    size_t length = std::stoul(buf.substr(at + 16));
    // The 16 above skips "Content-Length: ". With the blank line at index 100 and a length of 512,
    // the reply spans 100 + 4 + 512 = 616 bytes.
    size_t total = headEnd + 4 + length;
    while (buf.size() < total) {
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buf.append(chunk, size_t(n));
    }
    // Removes just this reply, so any bytes of the next one stay in buf for the following call.
    buf.erase(0, total);
    return true;
}

}  // namespace

LoadResult run(int port, const std::string& path, int connections, double seconds) {
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    std::atomic<long> failures{0};
    std::vector<std::vector<float>> latencies(static_cast<size_t>(connections));
    // Every thread reads this one deadline; a request already in flight when it passes still
    // completes and is counted.
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<std::thread> threads;
    for (int c = 0; c < connections; ++c) {
        // c is copied, so each thread writes only its own latencies slot and needs no lock; the
        // outer vector was sized before any thread starts, so the slots never move.
        threads.emplace_back([&, c] {
            int fd = connectTo(port);
            std::string buf;
            while (fd >= 0 && Clock::now() < end) {
                auto start = Clock::now();
                // A short send or a failed read counts one failure. The thread then reconnects and
                // clears buf, because leftover bytes belong to the closed connection; if the
                // reconnect fails, fd is -1 and this thread stops.
                if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size()) ||
                    !readResponse(fd, buf)) {
                    ++failures;
                    ::close(fd);
                    fd = connectTo(port);
                    buf.clear();
                    continue;
                }
                latencies[size_t(c)].push_back(std::chrono::duration<float, std::micro>(Clock::now() - start).count());
            }
            if (fd >= 0) ::close(fd);
        });
    }
    for (auto& t : threads) t.join();
    std::vector<float> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    LoadResult r;
    r.failures = failures;
    r.requests = long(all.size());
    // Divides by the requested duration, not the measured one; failed requests are not counted.
    r.requestsPerSecond = double(all.size()) / seconds;
    if (!all.empty()) {
        // The rank is 99% of the count, clamped to the last index: 1000 samples give k = 990, and
        // 50 give 49. nth_element places that sample without a full sort. p99Micros stays 0 when
        // nothing succeeded.
        size_t k = std::min(all.size() - 1, size_t(double(all.size()) * 0.99));
        std::nth_element(all.begin(), all.begin() + std::ptrdiff_t(k), all.end());
        r.p99Micros = all[k];
    }
    return r;
}

int connectLoopback(int port) { return connectTo(port); }

// Binding to port 0 makes the kernel pick an unused port, which getsockname reads back. The socket
// is closed before returning, so the port stays free only until something else takes it.
int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

Nginx::Nginx(const std::string& root) {
    const char* binary = "/usr/sbin/nginx";
    // Without this executable nothing is created and port() stays 0.
    if (::access(binary, X_OK) != 0) return;
    dir_ = (std::filesystem::temp_directory_path() / ("kestrin-nginx-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir_);
    const int port = freePort();
    // daemon off keeps the spawned pid as the master, which the destructor signals and reaps.
    // Every temp path points into dir_.
    std::ofstream(dir_ + "/nginx.conf")
        << "worker_processes 1;\ndaemon off;\npid " << dir_ << "/nginx.pid;\nerror_log " << dir_ << "/error.log;\n"
        << "events { worker_connections 1024; }\n"
        << "http { access_log /dev/null; keepalive_requests 100000000; client_body_temp_path " << dir_ << ";\n"
        << "  proxy_temp_path " << dir_ << "; fastcgi_temp_path " << dir_ << "; uwsgi_temp_path " << dir_
        << "; scgi_temp_path " << dir_ << ";\n"
        << "  server { listen 127.0.0.1:" << port << "; root " << root << "; } }\n";
    std::string conf = dir_ + "/nginx.conf";
    std::vector<std::string> args = {binary, "-c", conf, "-p", dir_};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, binary, nullptr, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
        return;
    }
    // Polls up to 200 times at 20 ms each, about four seconds. If the server never accepts, port
    // stays 0 while the process runs on until the destructor.
    for (int i = 0; i < 200; ++i) {
        int fd = connectTo(port);
        if (fd >= 0) {
            ::close(fd);
            port_ = port;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

double processCpuSeconds(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    if (text.empty()) return 0;
    // The command name in parentheses can contain spaces, so parsing starts two characters past
    // the last ')', at the state field.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
    double user = 0, system = 0;
    // After state through cmajflt come utime and stime in clock ticks, which are divided by the
    // tick rate to get seconds.
    fields >> user >> system;
    return (user + system) / double(::sysconf(_SC_CLK_TCK));
}

long residentKb(int pid) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    // The second field is resident pages; for example, 1000 pages of 4096 bytes give 1000 × 4 =
    // 4000 KB.
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

double Nginx::workerCpuSeconds() const {
    if (pid_ <= 0) return 0;
    // The children file of the master's main thread lists its direct children, which is the single
    // worker here.
    std::ifstream children("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children");
    double total = 0;
    for (int child; children >> child;) total += processCpuSeconds(child);
    return total;
}

ChildProcess::ChildProcess(const char* variable, const std::string& value) {
    std::vector<std::string> env;
    // The child gets the whole current environment, with the new entry appended after it.
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back(std::string(variable) + "=" + value);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    char* argv[] = {self.data(), nullptr};
    if (posix_spawn(&pid_, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) pid_ = -1;
}

// SIGTERM is followed by waitpid, so the child is reaped before the object ends.
ChildProcess::~ChildProcess() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
}

Nginx::~Nginx() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    // dir_ is empty when the binary was missing, and then nothing is removed.
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
}

}  // namespace benchload
