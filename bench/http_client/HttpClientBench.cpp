// Download throughput of a 1 GB body on loopback: our HTTP client against curl, from the same
// server (nginx when installed, else our page server), in the same run: the medians of eleven
// interleaved rounds and of their ratios.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "../support/HttpLoad.hpp"
#include "net/Http.hpp"
#include "net/WebServer.hpp"

namespace {

namespace fs = std::filesystem;
// Two to the power 30 bytes, 1,073,741,824. The served file is made exactly this long, and each
// download must deliver exactly this many bytes.
constexpr long long kSize = 1LL << 30;
// Kept odd, so median() picks values[5] of eleven sorted times: the true middle, with five values
// on either side.
constexpr int kRounds = 11;

// Counts what it is given and keeps nothing.
class Discard : public rt::Output {
public:
    // Sums the bytes from both write paths. Download1GB compares it with kSize after each round.
    long long count = 0;
    // Returns len, so every byte offered counts as taken. The buffer and its offset are never
    // read.
    int writeBytes(const rt::Bytes&, int, int len) override {
        count += len;
        return len;
    }
    void writeData(const void*, size_t length) override { count += (long long)length; }
    rt::Class* getClass() const override { return rt::Output::staticClass(); }
};

// Takes the vector by value, so sorting leaves the caller's order alone. For an even count it
// would return the upper of the two middle values, but here it always gets eleven.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double seconds(const std::function<void()>& fn) {
    auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Download1GB(benchmark::State& state) {
    // The process id in the directory name keeps two runs on one machine from sharing or deleting
    // each other's file.
    fs::path root = fs::temp_directory_path() / ("kestrin-bench-dl-" + std::to_string(::getpid()));
    fs::create_directories(root);
    {
        std::ofstream big(root / "big.bin", std::ios::binary);
        // Seeking to kSize - 1 and writing one byte gives a file of exactly kSize bytes without
        // writing the bytes before it, which read back as zeros.
        big.seekp(kSize - 1);
        big.put('z');
    }
    benchload::Nginx nginx(root.string());
    // A port of zero is taken to mean nginx is not running, and the benchmark falls back to its
    // own WebServer on a free port.
    int port = nginx.port();
    std::thread ours;
    if (!port) {
        port = benchload::freePort();
        // The lambda captures port and root by reference. Both outlive the thread, because the
        // thread is joined before the function returns.
        ours = std::thread([&] {
            kestrin::net::WebServer::run(rt::String("127.0.0.1"), rt::Dynamic(port), rt::String(root.string()),
                                         rt::Dynamic(), rt::Dynamic());
        });
        // A fixed pause to let the server start listening; nothing checks that it is ready.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/big.bin";
    auto curl = [&] {
        // A failed curl marks the benchmark as errored, but the rounds still run to the end.
        if (std::system(("curl -s -o /dev/null " + url).c_str()) != 0) state.SkipWithError("curl failed");
    };
    curl();  // warms the server and the page cache for both
    for (auto _ : state) {
        // Interleaved rounds, the order swapped each round, and the medians: a busy machine moves
        // single downloads by a third either way.
        std::vector<double> oursSeconds, curlSeconds, ratios;
        // Stays kSize unless some round's sink counted differently; the last short count is the
        // one kept.
        long long received = kSize;
        for (int round = 0; round < kRounds; ++round) {
            // A fresh sink each round, so count measures one download only.
            auto sink = rt::make<Discard>();
            auto download = [&] {
                return seconds([&] {
                    auto http = rt::make<kestrin::net::Http>(rt::String(url));
                    http->customRequest(false, sink, rt::Ref<rt::Socket>(), rt::String());
                });
            };
            double oursTime, curlTime;
            // Even rounds run ours first and odd rounds run curl first: six and five of the
            // eleven.
            if (round % 2 == 0) {
                oursTime = download();
                curlTime = seconds(curl);
            } else {
                curlTime = seconds(curl);
                oursTime = download();
            }
            if (sink->count != kSize) received = sink->count;
            oursSeconds.push_back(oursTime);
            curlSeconds.push_back(curlTime);
            // A ratio above 1 means ours was faster. For example, curl at 2.0 s and ours at 1.6 s
            // gives 1.25.
            ratios.push_back(curlTime / oursTime);
        }
        if (received != kSize) state.SkipWithError("short download");
        const double oursMedian = median(oursSeconds), curlMedian = median(curlSeconds);
        // For example, a 1.0 s median gives 1,073,741,824 / 1.0 / 1e6 ≈ 1073.7 MB/s.
        state.counters["ours_MB_per_s"] = double(kSize) / oursMedian / 1e6;
        state.counters["curl_MB_per_s"] = double(kSize) / curlMedian / 1e6;
        state.counters["ratio_ours_to_curl"] = median(ratios);
        state.counters["ratio_lowest"] = *std::min_element(ratios.begin(), ratios.end());
        state.counters["ratio_highest"] = *std::max_element(ratios.begin(), ratios.end());
        state.counters["rounds"] = kRounds;
        // With manual time, the reported time is our median download, not the length of the whole
        // iteration of 22 downloads.
        state.SetIterationTime(oursMedian);
    }
    if (ours.joinable()) {
        // Stopped with the same host and port that run() was given, then joined. An nginx server
        // is left to the Nginx object's lifetime.
        kestrin::net::WebServer::stop(rt::String("127.0.0.1"), port);
        ours.join();
    }
    fs::remove_all(root);
}

}  // namespace

// One iteration only, since a single iteration already holds 22 downloads of 1 GB.
BENCHMARK(Download1GB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
