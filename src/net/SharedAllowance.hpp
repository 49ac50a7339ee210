#pragma once
// An amount the threads of one server draw on together (bytes held, messages waiting): a draw
// that would pass the bound is refused whole, and what is drawn is given back when it is released.
#include <atomic>
#include <cstddef>

namespace kestrin::net {

class SharedAllowance {
public:
    // `most` zero or negative: no bound.
    explicit SharedAllowance(long long most = 0) : most_(most) {}

    // Takes `amount`; false (and nothing taken) when that would pass the bound.
    bool draw(size_t amount) {
        const auto n = static_cast<long long>(amount);
        if (used_.fetch_add(n, std::memory_order_relaxed) + n <= most_ || most_ <= 0) return true;
        used_.fetch_sub(n, std::memory_order_relaxed);
        return false;
    }
    // Takes `amount` whatever the bound: what is already made and must be kept.
    void add(size_t amount) { used_.fetch_add(static_cast<long long>(amount), std::memory_order_relaxed); }
    void giveBack(size_t amount) { used_.fetch_sub(static_cast<long long>(amount), std::memory_order_relaxed); }

    long long used() const { return used_.load(std::memory_order_relaxed); }
    // Whether `amount` more would stay within the bound.
    bool hasRoomFor(size_t amount) const { return most_ <= 0 || used() + static_cast<long long>(amount) <= most_; }
    // Whether at most half of the bound is in use.
    bool halfFree() const { return most_ <= 0 || 2 * used() <= most_; }

private:
    const long long most_;
    std::atomic<long long> used_{0};
};

}  // namespace kestrin::net
