// The display list under load: every row does the same number of operations (kOps), as one
// tree of kOps objects ("big") or as kOps / 1,000 trees of 1,000 ("small"), so the ratio
// big / small is 1 where the cost per object does not grow with the tree.
//  - Chain*: a chain of nested sprites built from the top down on the stage (each object adds
//    "added" to its ancestors and "addedToStage" to itself; the root and every object listen),
//    hit-tested, measured and dispatched from its deepest leaf; one built apart and added to the
//    stage at once; each torn down with its tree.
//  - Wide*: one sprite with many children: addChildAt(0), getChildIndex, swapChildren, contains,
//    removeChildAt(0), addChild and getChildByName, once per child.
//  - WideMoves*: setChildIndex of every child to the top, in the order they were added at the
//    bottom, which reverses the list.
//  - WideReverse*: the list reversed the other way, its last child moved to index 0, 1, 2 ...
//  - WideNames*: every child named, then getChildByName of each name and of a missing one.
// CPU time is what counts (the machine may be shared).
#include <benchmark/benchmark.h>

#include <string>

#include "kit/display/InputRouter.hpp"
#include "kit/display/Sprite.hpp"
#include "kit/display/Stage.hpp"
#include "kit/render/StageSignature.hpp"
#include "support/RatioReporter.hpp"

using namespace nme;

namespace {

constexpr int kOps = 100000;

rt::Ref<Sprite> filled() {
    auto s = rt::make<Sprite>();
    s->get_graphics()->beginFill(0x336699, 1);
    s->get_graphics()->drawRect(0, 0, 10, 10);
    return s;
}

// Runs `work(size)` kOps / size times, so each row handles kOps objects.
template <class Work>
void repeatToOps(benchmark::State& state, int size, Work work) {
    for (auto _ : state)
        for (int i = 0; i < kOps / size; ++i) work(size);
    state.SetItemsProcessed(state.iterations() * kOps);
}

void countOn(EventDispatcher& d, const char* type, int& counter, bool capture = false) {
    listen(
        d, rt::String(type), [&counter](Event&) { ++counter; }, capture);
}

void chainOnStage(int depth) {
    auto stage = rt::make<Stage>(100, 100);
    int added = 0, onStage = 0;
    auto root = filled();
    stage->addChild(root);
    countOn(*root, "added", added);
    rt::Ref<Sprite> leaf = root;
    for (int i = 0; i < depth; ++i) {
        auto s = filled();
        countOn(*s, "addedToStage", onStage);
        leaf->addChild(s);
        leaf = s;
    }
    benchmark::DoNotOptimize(stage->hitTarget(5, 5));
    benchmark::DoNotOptimize(root->localBounds());
    benchmark::DoNotOptimize(stageSignature(*stage, 100, 100, {}));
    leaf->dispatchEvent(rt::make<Event>(rt::String("ping"), true));
    stage->input().mouseMove(5, 5, {});
    stage->input().mouseMove(500, 500, {});
    stage->removeChild(root);
    if (added != depth || onStage != depth) std::abort();
}

void chainAddedAtOnce(int depth) {
    auto stage = rt::make<Stage>(100, 100);
    int onStage = 0;
    rt::Ref<Sprite> top = filled();
    countOn(*top, "addedToStage", onStage);
    for (int i = 0; i < depth; ++i) {
        auto p = filled();
        countOn(*p, "addedToStage", onStage);
        p->addChild(top);
        top = p;
    }
    stage->addChild(top);
    stage->removeChild(top);
    if (onStage != depth + 1) std::abort();
}

void Chain_small(benchmark::State& state) { repeatToOps(state, 1000, chainOnStage); }
void Chain_big(benchmark::State& state) { repeatToOps(state, kOps, chainOnStage); }
void ChainAtOnce_small(benchmark::State& state) { repeatToOps(state, 1000, chainAddedAtOnce); }
void ChainAtOnce_big(benchmark::State& state) { repeatToOps(state, kOps, chainAddedAtOnce); }

std::vector<rt::Ref<Sprite>> sprites(int n) {
    std::vector<rt::Ref<Sprite>> list;
    for (int i = 0; i < n; ++i) list.push_back(rt::make<Sprite>());
    return list;
}

// The list operations, each once per child.
void wideList(int width, const std::vector<rt::Ref<Sprite>>& kids) {
    auto parent = rt::make<Sprite>();
    for (int i = 0; i < width; ++i) parent->addChildAt(kids[size_t(i)], 0);
    for (int i = 0; i < width; ++i) benchmark::DoNotOptimize(parent->getChildIndex(kids[size_t(i)]));
    for (int i = 0; i + 1 < width; i += 2) parent->swapChildren(kids[size_t(i)], kids[size_t(i + 1)]);
    for (int i = 0; i < width; ++i) benchmark::DoNotOptimize(parent->contains(kids[size_t(i)]));
    for (int i = 0; i < width; ++i) parent->removeChildAt(0);
    for (int i = 0; i < width; ++i) parent->addChild(kids[size_t(i)]);
    benchmark::DoNotOptimize(parent->getChildByName(rt::String("none")));
    parent->removeChildren();
}

void wideMoves(int width, const std::vector<rt::Ref<Sprite>>& kids) {
    auto parent = rt::make<Sprite>();
    for (int i = 0; i < width; ++i) parent->addChildAt(kids[size_t(i)], 0);
    for (int i = 0; i < width; ++i) parent->setChildIndex(kids[size_t(i)], width - 1);
    parent->removeChildren();
}

void wideReverse(int width, const std::vector<rt::Ref<Sprite>>& kids) {
    auto parent = rt::make<Sprite>();
    for (int i = 0; i < width; ++i) parent->addChild(kids[size_t(i)]);
    for (int i = 0; i < width; ++i) parent->setChildIndex(parent->getChildAt(width - 1), i);
    if (parent->getChildAt(0) != kids[size_t(width - 1)]) std::abort();
    parent->removeChildren();
}

void wideNames(int width, const std::vector<rt::Ref<Sprite>>& kids) {
    auto parent = rt::make<Sprite>();
    std::vector<rt::String> names;
    for (int i = 0; i < width; ++i) {
        names.emplace_back("item" + std::to_string(i));
        kids[size_t(i)]->set_name(names.back());
        parent->addChild(kids[size_t(i)]);
    }
    const rt::String missing("none");
    for (int i = 0; i < width; ++i) {
        if (parent->getChildByName(names[size_t(i)]) != kids[size_t(i)]) std::abort();
        benchmark::DoNotOptimize(parent->getChildByName(missing));
    }
    parent->removeChildren();
}

template <int Width, void (*Work)(int, const std::vector<rt::Ref<Sprite>>&)>
void wideRows(benchmark::State& state) {
    const auto kids = sprites(Width);
    repeatToOps(state, Width, [&](int width) { Work(width, kids); });
}

void Wide_small(benchmark::State& state) { wideRows<1000, wideList>(state); }
void Wide_big(benchmark::State& state) { wideRows<kOps, wideList>(state); }
void WideMoves_small(benchmark::State& state) { wideRows<1000, wideMoves>(state); }
void WideMoves_big(benchmark::State& state) { wideRows<kOps, wideMoves>(state); }
void WideReverse_small(benchmark::State& state) { wideRows<1000, wideReverse>(state); }
void WideReverse_big(benchmark::State& state) { wideRows<kOps, wideReverse>(state); }
void WideNames_small(benchmark::State& state) { wideRows<1000, wideNames>(state); }
void WideNames_big(benchmark::State& state) { wideRows<kOps, wideNames>(state); }

}  // namespace

BENCHMARK(Chain_small)->Unit(benchmark::kMillisecond);
BENCHMARK(Chain_big)->Unit(benchmark::kMillisecond);
BENCHMARK(ChainAtOnce_small)->Unit(benchmark::kMillisecond);
BENCHMARK(ChainAtOnce_big)->Unit(benchmark::kMillisecond);
BENCHMARK(Wide_small)->Unit(benchmark::kMillisecond);
BENCHMARK(Wide_big)->Unit(benchmark::kMillisecond);
BENCHMARK(WideMoves_small)->Unit(benchmark::kMillisecond);
BENCHMARK(WideMoves_big)->Unit(benchmark::kMillisecond);
BENCHMARK(WideReverse_small)->Unit(benchmark::kMillisecond);
BENCHMARK(WideReverse_big)->Unit(benchmark::kMillisecond);
BENCHMARK(WideNames_small)->Unit(benchmark::kMillisecond);
BENCHMARK(WideNames_big)->Unit(benchmark::kMillisecond);
int main(int argc, char** argv) { return bench::runWithRatios(argc, argv, "small"); }
