/*
 * Checks stableSort against std::stable_sort, and checks that comparators which give no real order
 * still end with every item kept. Items carry a random key from a small range plus their starting
 * position, so ties are common and stability shows in the order of positions. Sorting and
 * comparing positions tells whether the same items are still present in any order. Script arrays
 * are sorted with function values: one comparator throws, one mutates the array, and one answers
 * with fractions. Sorting is also reached by method name through callMethod.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "runtime/core/Sort.hpp"
#include "support/ThrownText.hpp"

using namespace rt;

namespace {

struct Item {
    int key;
    int tag;  // the original position
};

// Each key is drawn as rng() modulo keys, so with keys = 5 most items tie with others. Tags run 0
// to n-1 in creation order.
std::vector<Item> numbered(size_t n, int keys, std::mt19937& rng) {
    std::vector<Item> items;
    for (size_t i = 0; i < n; ++i) items.push_back({int(rng() % unsigned(keys)), int(i)});
    return items;
}

// Takes the items by value and sorts only their tags. Two results compare equal exactly when both
// vectors hold the same items, whatever their order.
std::vector<int> sortedTags(std::vector<Item> items) {
    std::vector<int> tags;
    for (const Item& i : items) tags.push_back(i.tag);
    std::sort(tags.begin(), tags.end());
    return tags;
}

}  // namespace

TEST(StableSort, OrdersAndKeepsEqualItemsInPlace) {
    std::mt19937 rng(7);
    // For every size, both keys and tags must match the std::stable_sort reference at each index.
    // That shows equal keys kept their first order.
    for (size_t n : {0u, 1u, 2u, 11u, 12u, 13u, 24u, 25u, 100u, 1000u, 4097u}) {
        auto items = numbered(n, 5, rng);
        auto expected = items;
        std::stable_sort(expected.begin(), expected.end(), [](const Item& a, const Item& b) { return a.key < b.key; });
        // The comparator is three-way: a.key - b.key is negative when a belongs first.
        stableSort(items, [](const Item& a, const Item& b) { return a.key - b.key; });
        for (size_t i = 0; i < n; ++i) {
            ASSERT_EQ(items[i].key, expected[i].key) << "n=" << n << " i=" << i;
            ASSERT_EQ(items[i].tag, expected[i].tag) << "n=" << n << " i=" << i;
        }
    }
}

TEST(StableSort, SurvivesComparatorsThatAreNoOrdering) {
    // Random and contradictory answers: the sort must end, stay in range and keep every item.
    std::mt19937 rng(42);
    auto randomAnswer = [&rng](const Item&, const Item&) { return int(rng() % 3) - 1; };
    auto alwaysAfter = [](const Item&, const Item&) { return 1; };
    // When either key is 0 it answers 1 in both directions, so each of the two items claims to
    // come after the other.
    auto nanLike = [](const Item& a, const Item& b) { return a.key == 0 || b.key == 0 ? 1.0 : double(a.key - b.key); };
    for (size_t n = 0; n < 300; ++n) {
        auto items = numbered(n, 4, rng);
        const auto tags = sortedTags(items);
        stableSort(items, randomAnswer);
        ASSERT_EQ(sortedTags(items), tags) << "random answers, n=" << n;
        stableSort(items, alwaysAfter);
        ASSERT_EQ(sortedTags(items), tags) << "always after, n=" << n;
        stableSort(items, nanLike);
        ASSERT_EQ(sortedTags(items), tags) << "inconsistent, n=" << n;
    }
    // Random answers are checked again on a size far above the loop's largest, 20000 items.
    auto big = numbered(20000, 100, rng);
    const auto tags = sortedTags(big);
    stableSort(big, randomAnswer);
    EXPECT_EQ(sortedTags(big), tags);
}

TEST(StableSort, AThrowingComparatorLeavesTheInputWhole) {
    auto array = makeArray({5, 3, 9, 1, 7, 2, 8, 6, 4, 0, 11, 10, 13, 12});
    const String before = toString(Dynamic(array));
    int calls = 0;
    // The 20th call throws through throwError. The array's text must still equal the one taken
    // before the sort began.
    auto failing = makeFunction(2, [&calls](Args a) -> Dynamic {
        if (++calls == 20) throwError(String("comparator failed"));
        return Dynamic(a[0].asInt() - a[1].asInt());
    });
    EXPECT_EQ(thrownText([&] { stableSort(*array, Dynamic(failing)); }), "comparator failed");
    EXPECT_EQ(toString(Dynamic(array)), before);
}

TEST(StableSort, ArraysWithScriptComparators) {
    auto array = makeArray({"pear", "fig", "apple", "kiwi", "date"});
    auto byLength = makeFunction(
        2, [](Args a) { return Dynamic(double(a[0].rawString().length()) - double(a[1].rawString().length())); });
    stableSort(*array, Dynamic(byLength));
    EXPECT_EQ(toString(Dynamic(array)), "[fig,pear,kiwi,date,apple]");

    // A comparator that empties the array it sorts does not make the sort read freed items.
    auto mutated = makeArray({3, 1, 2});
    // The comparator captures the array and clears it on every call. The test still expects all
    // three items sorted back into the array.
    auto emptying = makeFunction(2, [mutated](Args a) {
        mutated->items().clear();
        return Dynamic(a[0].asInt() - a[1].asInt());
    });
    stableSort(*mutated, Dynamic(emptying));
    EXPECT_EQ(toString(Dynamic(mutated)), "[1,2,3]");

    // Fractional answers count by sign, not truncated to 0.
    auto halves = makeArray({2, 1});
    // For 2 and 1 the answer is (2 - 1) * 0.5 = 0.5, which must count as after rather than as a
    // tie.
    stableSort(*halves, Dynamic(makeFunction(2, [](Args a) { return Dynamic((a[0].asInt() - a[1].asInt()) * 0.5); })));
    EXPECT_EQ(toString(Dynamic(halves)), "[1,2]");
}

TEST(ArraySort, ScriptsSortByNameWithAFunction) {
    auto array = rt::makeArray({3, 1, 2});
    // Answers b - a, so larger values go first. callMethod finds sort by name and passes the
    // function as its only argument.
    auto descending =
        rt::makeFunction(2, [](rt::Args a) { return rt::Dynamic(rt::arg(a, 1).asInt() - rt::arg(a, 0).asInt()); });
    const rt::Dynamic args[] = {rt::Dynamic(descending)};
    rt::callMethod(rt::Dynamic(array), rt::String("sort"), rt::Args(args, 1));
    EXPECT_EQ(rt::toString(array), "[3,2,1]");
}
