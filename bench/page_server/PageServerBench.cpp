// Requests per second, p99 latency and CPU per request of the page server for a small file and a
// 1 MB file, with 32 keep-alive connections on loopback, beside nginx with one worker serving the
// same files; and for a small ".lua" page, a fresh web session each request, which nginx cannot
// serve: that row is the absolute figure. With KESTRIN_BENCH_SLOW_CLIENTS=1 a 60-second run adds
// 100 slow clients beside the 32 fast ones (not part of an ordinary bench run). The page server
// runs in a process of its own (this program run again), so its CPU time and memory are its own,
// as nginx's are, and not the load generator's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../support/HttpLoad.hpp"
#include "lua/LuaManager.hpp"
#include "net/WebServer.hpp"

namespace {

namespace fs = std::filesystem;
[[maybe_unused]] const int modulePathSet = setenv("KESTRIN_MODULE_PATH", KESTRIN_MODULE_DIR, 0);
constexpr int kConnections = 32;
constexpr double kSeconds = 1.5;

constexpr const char* kServeVariable = "KESTRIN_BENCH_SERVE";  // "<port> <threads> <root>": serve, do not measure

// The folder of test files.
struct Site {
    Site() : root(fs::temp_directory_path() / ("kestrin-bench-site-" + std::to_string(::getpid()))) {
        fs::create_directories(root);
        std::ofstream(root / "small.txt") << std::string(128, 's');
        std::ofstream(root / "big.bin", std::ios::binary) << std::string(1 << 20, 'b');
        std::ofstream(root / "hello.lua") << "Lib.Web.Response.writeString(\"hello\")";
    }
    ~Site() { fs::remove_all(root); }
    fs::path root;
};

Site& site() {
    static Site s;
    return s;
}

// A page server's process over the site; `threads` socket threads (0: the server's default).
class OurServer {
public:
    explicit OurServer(int threads) : port_(benchload::freePort()) {
        process_ = std::make_unique<benchload::ChildProcess>(
            kServeVariable, std::to_string(port_) + " " + std::to_string(threads) + " " + site().root.string());
        for (int i = 0; i < 500; ++i) {
            int fd = benchload::connectLoopback(port_);
            if (fd >= 0) {
                ::close(fd);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    int port() const { return port_; }
    int pid() const { return process_->pid(); }

private:
    int port_;
    std::unique_ptr<benchload::ChildProcess> process_;
};

OurServer& ourServer(int threads) {
    static OurServer usual(0);
    static OurServer single(1);
    return threads == 1 ? single : usual;
}

// The server's process: its access log and traces go nowhere; it serves until it is ended.
int serve(const char* setup) {
    std::istringstream in(setup);
    int port = 0, threads = 0;
    std::string root;
    in >> port >> threads >> root;
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    auto server = rt::make<kestrin::net::WebServer>(rt::String("127.0.0.1"), port, rt::String(root),
                                                    rt::Dynamic(rt::make<kestrin::lua::LuaManager>()));
    if (threads > 0) server->nthreads = threads;
    server->start();
    return 0;
}

// The load and what our server's process spent on it.
struct Measured {
    benchload::LoadResult load;
    double serverCpuMicrosPerRequest = 0;
};

Measured ours(const std::string& path, double seconds = kSeconds, int connections = kConnections, int threads = 0) {
    OurServer& server = ourServer(threads);
    const double before = benchload::processCpuSeconds(server.pid());
    Measured m;
    m.load = benchload::run(server.port(), path, connections, seconds);
    const double spent = benchload::processCpuSeconds(server.pid()) - before;
    if (m.load.requests > 0) m.serverCpuMicrosPerRequest = spent * 1e6 / double(m.load.requests);
    return m;
}

void sideBySide(benchmark::State& state, const std::string& path, int threads = 0) {
    benchload::Nginx nginx(site().root.string());
    for (auto _ : state) {
        Measured m = ours(path, kSeconds, kConnections, threads);
        state.counters["ours_req_per_s"] = m.load.requestsPerSecond;
        state.counters["ours_p99_us"] = m.load.p99Micros;
        state.counters["ours_failures"] = double(m.load.failures);
        state.counters["ours_cpu_us_per_req"] = m.serverCpuMicrosPerRequest;
        if (nginx.port()) {
            const double before = nginx.workerCpuSeconds();
            auto base = benchload::run(nginx.port(), path, kConnections, kSeconds);
            const double nginxCpu =
                base.requests > 0 ? (nginx.workerCpuSeconds() - before) * 1e6 / double(base.requests) : 0;
            state.counters["nginx_req_per_s"] = base.requestsPerSecond;
            state.counters["nginx_p99_us"] = base.p99Micros;
            state.counters["nginx_cpu_us_per_req"] = nginxCpu;
            state.counters["ratio_ours_to_nginx"] =
                base.requestsPerSecond > 0 ? m.load.requestsPerSecond / base.requestsPerSecond : 0;
            state.counters["cpu_ratio_ours_to_nginx"] = nginxCpu > 0 ? m.serverCpuMicrosPerRequest / nginxCpu : 0;
        }
        state.SetIterationTime(kSeconds);
    }
}

void StaticSmallFile(benchmark::State& state) { sideBySide(state, "/small.txt"); }
void Static1MBFile(benchmark::State& state) { sideBySide(state, "/big.bin"); }
// Our server with one socket thread, as nginx has one worker: the CPU per request at the same
// parallelism.
void StaticSmallFileOneThread(benchmark::State& state) { sideBySide(state, "/small.txt", 1); }
void Static1MBFileOneThread(benchmark::State& state) { sideBySide(state, "/big.bin", 1); }

void LuaPage(benchmark::State& state) {
    for (auto _ : state) {
        Measured small = ours("/small.txt");
        Measured page = ours("/hello.lua");
        state.counters["ours_req_per_s"] = page.load.requestsPerSecond;
        state.counters["ours_p99_us"] = page.load.p99Micros;
        state.counters["ours_failures"] = double(page.load.failures);
        state.counters["ours_cpu_us_per_req"] = page.serverCpuMicrosPerRequest;
        state.counters["ratio_to_small_file"] =
            small.load.requestsPerSecond > 0 ? page.load.requestsPerSecond / small.load.requestsPerSecond : 0;
        state.SetIterationTime(kSeconds);
    }
}

// 100 clients that each take a 1 MB file at about 20 KB/s, beside 32 fast keep-alive ones.
void SlowClientsBeside(benchmark::State& state) {
    OurServer& server = ourServer(0);
    for (auto _ : state) {
        std::atomic<bool> done{false};
        std::atomic<long> slowBytes{0};
        std::vector<std::thread> slow;
        for (int i = 0; i < 100; ++i)
            slow.emplace_back([&] {
                const std::string ask = "GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n";
                char buf[2048];
                while (!done) {
                    int fd = benchload::connectLoopback(server.port());
                    if (fd < 0) continue;
                    ::send(fd, ask.data(), ask.size(), MSG_NOSIGNAL);
                    for (ssize_t n = 1; n > 0 && !done;) {
                        n = ::recv(fd, buf, sizeof buf, 0);
                        if (n > 0) slowBytes += n;
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    }
                    ::close(fd);
                }
            });
        // Six runs of 10 s; the server's memory is read before and after them.
        double requests = 0, worstP99 = 0, failures = 0;
        const long rssBefore = benchload::residentKb(server.pid());
        long rssAfterFirst = 0, rssAfterLast = 0;
        for (int run = 0; run < 6; ++run) {
            Measured m = ours("/small.txt", 10);
            requests += m.load.requestsPerSecond * 10;
            worstP99 = std::max(worstP99, m.load.p99Micros);
            failures += double(m.load.failures);
            (run == 0 ? rssAfterFirst : rssAfterLast) = benchload::residentKb(server.pid());
        }
        done = true;
        for (auto& t : slow) t.join();
        state.counters["fast_req_per_s"] = requests / 60;
        state.counters["fast_worst_p99_us"] = worstP99;
        state.counters["fast_failures"] = failures;
        state.counters["slow_kb_per_s"] = double(slowBytes.load()) / 1024 / 60;
        state.counters["rss_kb_at_0s"] = double(rssBefore);
        state.counters["rss_kb_at_10s"] = double(rssAfterFirst);
        state.counters["rss_kb_at_60s"] = double(rssAfterLast);
        state.SetIterationTime(60);
    }
}

}  // namespace

BENCHMARK(StaticSmallFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Static1MBFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StaticSmallFileOneThread)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Static1MBFileOneThread)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LuaPage)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (const char* setup = std::getenv(kServeVariable)) return serve(setup);
    if (std::getenv("KESTRIN_BENCH_SLOW_CLIENTS"))
        benchmark::RegisterBenchmark("SlowClientsBeside", SlowClientsBeside)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
