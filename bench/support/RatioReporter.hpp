#pragma once
// The console report plus one line per case: each row's time over its baseline's. Rows are named
// <case>_<side>; the side named `baseline` is the denominator of its case.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::string baseline = "Baseline") : baseline_(std::move(baseline)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions, the median stands for the row.
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!(median || run.run_type == Run::RT_Iteration) || run.iterations == 0 || run.error_occurred) continue;
            const std::string& name = run.run_name.function_name;
            size_t cut = name.rfind('_');
            if (cut == std::string::npos) continue;
            Time& time = seconds_[name.substr(0, cut)][name.substr(cut + 1)];
            if (time.median && !median) continue;
            time = {run.real_accumulated_time / run.iterations, median};
        }
    }

    void Finalize() override {
        for (const auto& [name, sides] : seconds_) {
            auto base = sides.find(baseline_);
            if (base == sides.end()) continue;
            for (const auto& [side, time] : sides)
                if (side != baseline_)
                    std::printf("ratio %-28s %s / %s = %.2fx\n", name.c_str(), side.c_str(), baseline_.c_str(),
                                time.seconds / base->second.seconds);
        }
        ConsoleReporter::Finalize();
    }

private:
    struct Time {
        double seconds = 0;
        bool median = false;
    };
    std::string baseline_;
    std::map<std::string, std::map<std::string, Time>> seconds_;
};

// Runs the benchmarks named on the command line with this report.
inline int runWithRatios(int argc, char** argv, const std::string& baseline = "Baseline") {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(baseline);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
