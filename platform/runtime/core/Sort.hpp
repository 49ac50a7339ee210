#pragma once
// A stable merge sort that stays sound under any comparison function, even one that is not a
// strict weak ordering (random answers, a comparator that throws): it never reads out of range,
// always ends, and leaves a permutation of the input. It only asks "does a belong after b?", as
// cmp(a, b) > 0. The input is untouched until the sort is complete, so a comparator that throws
// leaves it as it was.
#include <algorithm>
#include <concepts>
#include <cstddef>
#include <vector>

#include "runtime/core/Class.hpp"
#include "runtime/core/Containers.hpp"

namespace rt {

namespace detail {

// Sorts the positions in `order` by the items they name; `spare` is scratch of the same size.
template <class T, class Cmp>
void mergeSortPositions(const std::vector<T>& items, std::vector<size_t>& order, std::vector<size_t>& spare, Cmp& cmp) {
    const size_t n = order.size();
    constexpr size_t kRun = 12;
    auto after = [&](size_t a, size_t b) { return cmp(items[a], items[b]) > 0; };
    // Short runs by insertion: each step only moves one position left, and at most to the run's start.
    for (size_t start = 0; start < n; start += kRun) {
        size_t end = std::min(n, start + kRun);
        for (size_t i = start + 1; i < end; ++i) {
            size_t moving = order[i];
            size_t j = i;
            while (j > start && after(order[j - 1], moving)) {
                order[j] = order[j - 1];
                --j;
            }
            order[j] = moving;
        }
    }
    // Bottom-up merges; every step takes exactly one position from one of the two runs.
    for (size_t width = kRun; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            size_t mid = std::min(n, lo + width), hi = std::min(n, lo + 2 * width);
            size_t l = lo, r = mid, out = lo;
            while (l < mid && r < hi) spare[out++] = after(order[l], order[r]) ? order[r++] : order[l++];
            while (l < mid) spare[out++] = order[l++];
            while (r < hi) spare[out++] = order[r++];
        }
        order.swap(spare);
    }
}

}  // namespace detail

// cmp(a, b) > 0 puts a after b; equal items keep their order.
template <class T, class Cmp>
void stableSort(std::vector<T>& items, Cmp&& cmp) {
    const size_t n = items.size();
    if (n < 2) return;
    std::vector<size_t> order(n), spare(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    detail::mergeSortPositions(items, order, spare, cmp);
    std::vector<T> sorted;
    sorted.reserve(n);
    for (size_t i : order) sorted.push_back(std::move(items[i]));
    items = std::move(sorted);
}

// Sorts a copy of the array's items, so a comparator that changes the array meanwhile cannot
// disturb the sort; the sorted items replace the array's content at the end.
template <class Cmp>
requires std::invocable<Cmp&, const Dynamic&, const Dynamic&>
void stableSort(Array& array, Cmp&& cmp) {
    std::vector<Dynamic> items = array.items();
    stableSort(items, cmp);
    array.items() = std::move(items);
}

// With a script function as comparator: its result counts by its numeric value.
inline void stableSort(Array& array, const Dynamic& compareFn) {
    stableSort(array, [&compareFn](const Dynamic& a, const Dynamic& b) {
        const Dynamic pair[] = {a, b};
        return callFunction(compareFn, Args(pair)).asFloat();
    });
}

}  // namespace rt
