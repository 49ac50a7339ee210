#pragma once
// A run of refusals, reported when it starts and, with how many there were, when it ends; never
// once a refusal, so a flood does not flood the log too.
#include <atomic>
#include <functional>
#include <string>

namespace kestrin::net {

class RefusalRun {
public:
    using Report = std::function<void(const std::string&)>;

    explicit RefusalRun(Report report) : report_(std::move(report)) {}

    // Counts a refusal; the first of a run reports `starting()`.
    void refused(const std::function<std::string()>& starting) {
        refusedInRun_.fetch_add(1, std::memory_order_relaxed);
        if (!refusing_.exchange(true) && report_) report_(starting());
    }
    bool refusing() const { return refusing_.load(std::memory_order_relaxed); }
    // Ends the run, if one is going, reporting `ending(refusals in it)`.
    void end(const std::function<std::string(long)>& ending) {
        if (!refusing() || !refusing_.exchange(false)) return;
        const long refused = refusedInRun_.exchange(0);
        if (report_) report_(ending(refused));
    }

private:
    const Report report_;
    std::atomic<bool> refusing_{false};
    std::atomic<long> refusedInRun_{0};
};

}  // namespace kestrin::net
