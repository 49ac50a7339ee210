// Download throughput of a 1 GB body on loopback: our HTTP client against curl, from the same
// server (nginx when installed, else our page server), in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../support/HttpLoad.hpp"
#include "net/Http.hpp"
#include "net/WebServer.hpp"

namespace {

namespace fs = std::filesystem;
constexpr long long kSize = 1LL << 30;

// Counts what it is given and keeps nothing.
class Discard : public rt::Output {
public:
    long long count = 0;
    int writeBytes(const rt::Bytes&, int, int len) override {
        count += len;
        return len;
    }
    void writeData(const void*, size_t length) override { count += (long long)length; }
    rt::Class* getClass() const override { return rt::Output::staticClass(); }
};

double seconds(const std::function<void()>& fn) {
    auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Download1GB(benchmark::State& state) {
    fs::path root = fs::temp_directory_path() / ("kestrin-bench-dl-" + std::to_string(::getpid()));
    fs::create_directories(root);
    {
        std::ofstream big(root / "big.bin", std::ios::binary);
        big.seekp(kSize - 1);
        big.put('z');
    }
    benchload::Nginx nginx(root.string());
    int port = nginx.port();
    std::thread ours;
    if (!port) {
        port = benchload::freePort();
        ours = std::thread([&] {
            kestrin::net::WebServer::run(rt::String("127.0.0.1"), rt::Dynamic(port), rt::String(root.string()),
                                         rt::Dynamic(), rt::Dynamic());
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/big.bin";
    auto curl = [&] {
        if (std::system(("curl -s -o /dev/null " + url).c_str()) != 0) state.SkipWithError("curl failed");
    };
    curl();  // warms the server and the page cache for both
    for (auto _ : state) {
        // Best of two each, interleaved: the machine may be busy with other work.
        double oursSeconds = 1e9, curlSeconds = 1e9;
        long long received = 0;
        for (int round = 0; round < 2; ++round) {
            auto sink = rt::make<Discard>();
            oursSeconds = std::min(oursSeconds, seconds([&] {
                                       auto http = rt::make<kestrin::net::Http>(rt::String(url));
                                       http->customRequest(false, sink, rt::Ref<rt::Socket>(), rt::String());
                                   }));
            received = sink->count;
            curlSeconds = std::min(curlSeconds, seconds(curl));
        }
        if (received != kSize) state.SkipWithError("short download");
        state.counters["ours_MB_per_s"] = double(kSize) / oursSeconds / 1e6;
        state.counters["curl_MB_per_s"] = double(kSize) / curlSeconds / 1e6;
        state.counters["ratio_ours_to_curl"] = curlSeconds / oursSeconds;
        state.SetIterationTime(oursSeconds);
    }
    if (ours.joinable()) {
        kestrin::net::WebServer::stop(rt::String("127.0.0.1"), port);
        ours.join();
    }
    fs::remove_all(root);
}

}  // namespace

BENCHMARK(Download1GB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
