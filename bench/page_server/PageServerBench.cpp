// Requests per second and p99 latency of the page server for a small file and a 1 MB file, with 32
// keep-alive connections on loopback, beside nginx with one worker serving the same files; and
// for a small ".lua" page, a fresh web session each request, which nginx cannot serve: that row
// is the absolute figure.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <thread>

#include "../support/HttpLoad.hpp"
#include "lua/LuaManager.hpp"
#include "net/WebServer.hpp"

namespace {

namespace fs = std::filesystem;
[[maybe_unused]] const int modulePathSet = setenv("KESTRIN_MODULE_PATH", KESTRIN_MODULE_DIR, 0);
constexpr int kConnections = 32;
constexpr double kSeconds = 1.5;

struct Site {
    Site() : root(fs::temp_directory_path() / ("kestrin-bench-site-" + std::to_string(::getpid()))) {
        fs::create_directories(root);
        std::ofstream(root / "small.txt") << std::string(128, 's');
        std::ofstream(root / "big.bin", std::ios::binary) << std::string(1 << 20, 'b');
        std::ofstream(root / "hello.lua") << "Lib.Web.Response.writeString(\"hello\")";
        port = benchload::freePort();
        server = std::thread([this] {
            kestrin::net::WebServer::run(rt::String("127.0.0.1"), rt::Dynamic(port), rt::String(root.string()),
                                         rt::Dynamic(manager), rt::Dynamic());
        });
        for (int i = 0; i < 500 && !kestrin::net::WebServer::isStarted(rt::String("127.0.0.1"), port); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~Site() {
        kestrin::net::WebServer::stop(rt::String("127.0.0.1"), port);
        server.join();
        fs::remove_all(root);
    }
    fs::path root;
    rt::Ref<kestrin::lua::LuaManager> manager = rt::make<kestrin::lua::LuaManager>();
    int port = 0;
    std::thread server;
};

Site& site() {
    static Site s;
    return s;
}

// The page server writes an access-log line per request; keep them off the bench's output.
benchload::LoadResult quietly(int port, const std::string& path) {
    fflush(stdout);
    int saved = dup(1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    auto r = benchload::run(port, path, kConnections, kSeconds);
    dup2(saved, 1);
    close(null);
    close(saved);
    return r;
}

void sideBySide(benchmark::State& state, const std::string& path) {
    Site& s = site();
    benchload::Nginx nginx(s.root.string());
    for (auto _ : state) {
        auto ours = quietly(s.port, path);
        state.counters["ours_req_per_s"] = ours.requestsPerSecond;
        state.counters["ours_p99_us"] = ours.p99Micros;
        state.counters["ours_failures"] = double(ours.failures);
        if (nginx.port()) {
            auto base = benchload::run(nginx.port(), path, kConnections, kSeconds);
            state.counters["nginx_req_per_s"] = base.requestsPerSecond;
            state.counters["nginx_p99_us"] = base.p99Micros;
            state.counters["ratio_ours_to_nginx"] = base.requestsPerSecond > 0 ? ours.requestsPerSecond / base.requestsPerSecond : 0;
        }
        state.SetIterationTime(kSeconds);
    }
}

void StaticSmallFile(benchmark::State& state) { sideBySide(state, "/small.txt"); }
void Static1MBFile(benchmark::State& state) { sideBySide(state, "/big.bin"); }

void LuaPage(benchmark::State& state) {
    Site& s = site();
    for (auto _ : state) {
        auto ours = quietly(s.port, "/hello.lua");
        state.counters["ours_req_per_s"] = ours.requestsPerSecond;
        state.counters["ours_p99_us"] = ours.p99Micros;
        state.counters["ours_failures"] = double(ours.failures);
        state.SetIterationTime(kSeconds);
    }
}

}  // namespace

BENCHMARK(StaticSmallFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Static1MBFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LuaPage)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
