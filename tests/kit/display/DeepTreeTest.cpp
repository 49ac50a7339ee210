// Big and deep display lists: event flow that passes over ancestors without listeners must be
// the flow of the whole chain, handlers that change the chain or its listeners on the way
// included; a chain of 100,000 levels is built, walked in every way and torn down on the C++
// stack; a long child list keeps its order and indices through changes at both ends, and
// matches a plain list through changes anywhere, names shared and changed included.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "kit/display/InputRouter.hpp"
#include "kit/display/Sprite.hpp"
#include "kit/display/Stage.hpp"
#include "runtime/core/Error.hpp"

namespace nme {
namespace {

rt::Ref<Sprite> named(const char* name) {
    auto s = rt::make<Sprite>();
    s->set_name(rt::String(name));
    return s;
}

std::string nameOf(const rt::Ref<rt::Object>& o) {
    auto* d = dynamic_cast<DisplayObject*>(o.get());
    return d ? d->get_name().str() : "?";
}

// stage > a > b > c > d, listeners on some of them only.
struct Chain {
    rt::Ref<Stage> stage = rt::make<Stage>(100, 100);
    rt::Ref<Sprite> a = named("a"), b = named("b"), c = named("c"), d = named("d");
    std::string log;
    Chain() {
        stage->set_name(rt::String("stage"));
        stage->addChild(a);
        a->addChild(b);
        b->addChild(c);
        c->addChild(d);
    }
    // Logs "currentTarget:phase" of each call.
    rt::Ref<rt::Function> note(DisplayObject& o, const char* type, bool capture,
                               std::function<void(Event&)> also = {}) {
        return listen(
            o, rt::String(type),
            [this, also](Event& e) {
                log += nameOf(e.currentTarget) + ":" + std::to_string(e.eventPhase) + " ";
                if (also) also(e);
            },
            capture);
    }
    rt::Ref<Event> send(DisplayObject& target, const char* type, bool bubbles = true) {
        auto e = rt::make<Event>(rt::String(type), bubbles);
        target.dispatchEvent(e);
        return e;
    }
};

TEST(DeepTree, PassingOverSilentAncestorsKeepsTheFlowOfTheWholeChain) {
    Chain t;
    t.note(*t.stage, "ping", true);
    t.note(*t.b, "ping", false);
    t.note(*t.d, "ping", false);
    auto e = t.send(*t.d, "ping");
    EXPECT_EQ(t.log, "stage:1 d:2 b:3 ");
    // The event is left as the last ancestor of the chain left it.
    EXPECT_EQ(nameOf(e->currentTarget), "stage");
    EXPECT_EQ(e->eventPhase, Event::BUBBLING_PHASE);
    EXPECT_EQ(nameOf(e->target), "d");

    t.log.clear();
    e = t.send(*t.d, "ping", false);
    EXPECT_EQ(t.log, "stage:1 d:2 ");
    EXPECT_EQ(nameOf(e->currentTarget), "d");
    EXPECT_EQ(e->eventPhase, Event::AT_TARGET);

    // Stopped on the way up: the event stays where it stopped.
    t.log.clear();
    t.note(*t.c, "ping", false, [](Event& ev) { ev.stopPropagation(); });
    e = t.send(*t.d, "ping");
    EXPECT_EQ(t.log, "stage:1 d:2 c:3 ");
    EXPECT_EQ(nameOf(e->currentTarget), "c");
}

TEST(DeepTree, HandlersThatChangeTheChainOnTheWayAreHeardAsWithTheWholeChain) {
    struct Case {
        const char* what;
        std::function<void(Chain&)> arrange;
        const char* log;
    };
    const Case cases[] = {
        {"a first listener on an ancestor, added at the target, hears the bubbling",
         [](Chain& t) { t.note(*t.d, "ping", false, [&t](Event&) { t.note(*t.b, "ping", false); }); }, "d:2 b:3 "},
        {"a first capture listener added below the capturing ancestor hears the capture",
         [](Chain& t) { t.note(*t.a, "ping", true, [&t](Event&) { t.note(*t.c, "ping", true); }); }, "a:1 c:1 "},
        {"the target taken off at the target still bubbles through the chain it had",
         [](Chain& t) {
             t.note(*t.d, "ping", false, [&t](Event&) {
                 t.c->removeChild(t.d);
                 t.note(*t.b, "ping", false);
             });
             t.note(*t.stage, "ping", false);
         },
         "d:2 b:3 stage:3 "},
        {"an ancestor moved away on the way up: the rest of the old chain still hears it",
         [](Chain& t) {
             t.note(*t.c, "ping", false, [&t](Event&) {
                 t.stage->addChild(t.b);  // b's old parent a stays in the chain
                 t.note(*t.a, "ping", false);
             });
         },
         "c:3 a:3 "},
    };
    for (const Case& c : cases) {
        Chain t;
        c.arrange(t);
        t.send(*t.d, "ping");
        EXPECT_EQ(t.log, c.log) << c.what;
    }
}

TEST(DeepTree, AChainOf100000LevelsIsBuiltWalkedAndTornDown) {
    constexpr int kDepth = 100000;
    auto stage = rt::make<Stage>(100, 100);
    auto root = named("root");
    stage->addChild(root);
    int added = 0, onStage = 0, offStage = 0, rolledOver = 0, pings = 0;
    listen(*root, rt::String("added"), [&](Event&) { ++added; });
    listen(
        *root, rt::String("removedFromStage"), [&](Event&) { ++offStage; }, true);
    listen(*root, rt::String("ping"), [&](Event&) { ++pings; });
    rt::Ref<Sprite> leaf = root;
    for (int i = 0; i < kDepth; ++i) {
        auto s = rt::make<Sprite>();
        s->set_x(i % 2);  // every other level moves one pixel right
        listen(*s, rt::String("addedToStage"), [&](Event&) { ++onStage; });
        listen(*s, rt::String("rollOver"), [&](Event&) { ++rolledOver; });
        leaf->addChild(s);
        leaf = s;
    }
    EXPECT_EQ(added, kDepth);
    EXPECT_EQ(onStage, kDepth);
    leaf->get_graphics()->beginFill(0x336699, 1);
    leaf->get_graphics()->drawRect(0, 0, 10, 10);

    // The loop the tree forbids, from the far end.
    EXPECT_THROW(leaf->addChild(root), rt::Thrown);

    auto bounds = root->getBounds(nullptr);
    EXPECT_DOUBLE_EQ(bounds->x, kDepth / 2);
    EXPECT_DOUBLE_EQ(bounds->width, 10);
    EXPECT_TRUE(root->hitTestPoint(kDepth / 2 + 5, 5, true));
    EXPECT_FALSE(root->hitTestPoint(5, 5, true));
    EXPECT_EQ(stage->hitTarget(kDepth / 2 + 5, 5), leaf.get());

    stage->input().mouseMove(kDepth / 2 + 5, 5);
    EXPECT_EQ(rolledOver, kDepth);
    leaf->dispatchEvent(rt::make<Event>(rt::String("ping"), true));
    EXPECT_EQ(pings, 1);

    stage->removeChild(root);
    EXPECT_EQ(offStage, kDepth);  // heard in the capture phase, from every descendant
    leaf = nullptr;
    root = nullptr;  // the whole chain goes here
}

TEST(DeepTree, ALongChildListKeepsOrderAndIndicesThroughChangesAtBothEnds) {
    constexpr int kWidth = 1000;
    auto parent = rt::make<Sprite>();
    std::vector<rt::Ref<Sprite>> kids;
    for (int i = 0; i < kWidth; ++i) kids.push_back(rt::make<Sprite>());
    // Added at the bottom, each pushing the others up.
    for (auto& k : kids) parent->addChildAt(k, 0);
    for (int i = 0; i < kWidth; ++i) ASSERT_EQ(parent->getChildIndex(kids[size_t(i)]), kWidth - 1 - i);
    // A child moved inside the list shifts the others, which are still found.
    parent->setChildIndex(kids[0], 0);
    EXPECT_EQ(parent->getChildAt(0), kids[0]);
    for (int i = 1; i < kWidth; ++i) ASSERT_EQ(parent->getChildIndex(kids[size_t(i)]), kWidth - i);
    parent->swapChildren(kids[1], kids[2]);
    EXPECT_EQ(parent->getChildIndex(kids[1]), kWidth - 2);
    EXPECT_EQ(parent->getChildIndex(kids[2]), kWidth - 1);
    parent->addChildAt(kids[5], 500);
    EXPECT_EQ(parent->getChildAt(500), kids[5]);
    // Removed from the bottom: each call hands back the child it removed.
    auto first = parent->getChildAt(0), second = parent->getChildAt(1);
    EXPECT_EQ(parent->removeChildAt(0), first);
    EXPECT_EQ(parent->removeChildAt(0), second);
    EXPECT_EQ(first->parentLink(), nullptr);
    EXPECT_EQ(parent->get_numChildren(), kWidth - 2);
    for (int i = 0; i < parent->get_numChildren(); ++i) ASSERT_EQ(parent->getChildIndex(parent->getChildAt(i)), i);
    EXPECT_THROW(parent->getChildIndex(first), rt::Thrown);
    while (parent->get_numChildren() > 0) parent->removeChildAt(parent->get_numChildren() - 1);
    parent->addChild(first);
    EXPECT_EQ(parent->getChildIndex(first), 0);
}

TEST(DeepTree, ALongChildListMatchesAPlainListThroughChangesAnywhere) {
    // Long enough for many blocks and the name index; few names, so many children share one.
    const rt::String names[] = {rt::String("a"), rt::String("b"), rt::String("c"), rt::String(""), rt::String()};
    std::mt19937 random(7);
    auto pick = [&](size_t n) { return size_t(random() % n); };
    auto parent = rt::make<Sprite>();
    std::vector<rt::Ref<DisplayObject>> model;
    auto check = [&](const char* step, size_t round) {
        SCOPED_TRACE(std::string(step) + " in round " + std::to_string(round));
        ASSERT_EQ(size_t(parent->get_numChildren()), model.size());
        const ChildList& children = parent->children();
        size_t i = 0;
        for (auto& c : children) {
            ASSERT_EQ(c, model[i++]);
        }
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            ASSERT_EQ(*it, model[--i]);
        }
        if (!model.empty()) {  // read on from anywhere, and back
            const size_t from = pick(model.size());
            auto it = children.at(from);
            for (i = from; i < model.size() && i < from + 200; ++i) {
                ASSERT_EQ(*it++, model[i]);
            }
            if (i == model.size()) {
                EXPECT_TRUE(it == children.end());
            }
            for (; i > from; --i) {
                ASSERT_EQ(*--it, model[i - 1]);
            }
        }
        for (i = 0; i < model.size(); i += 1 + pick(40)) {
            ASSERT_EQ(parent->getChildAt(int(i)), model[i]);
            ASSERT_EQ(parent->getChildIndex(model[i]), int(i));
        }
        for (const rt::String& name : names) {
            auto first = std::find_if(model.begin(), model.end(), [&](auto& c) { return c->get_name() == name; });
            ASSERT_EQ(parent->getChildByName(name), first == model.end() ? nullptr : *first) << name.str();
        }
    };
    for (size_t round = 0; round < 8000; ++round) {
        // Grows to a few hundred, then shrinks under the size that keeps the name index, twice.
        const bool growing = (round / 2000) % 2 == 0;
        const size_t n = model.size();
        switch (pick(10)) {
            case 0:
            case 1:
            case 2:
                if (growing || n == 0) {
                    auto s = named(pick(3) ? "" : "x");
                    if (pick(2)) s->set_name(names[pick(std::size(names))]);
                    const size_t at = pick(n + 1);
                    parent->addChildAt(s, int(at));
                    model.insert(model.begin() + long(at), s);
                    check("add", round);
                } else {
                    const size_t at = pick(n);
                    EXPECT_EQ(parent->removeChildAt(int(at)), model[at]);
                    model.erase(model.begin() + long(at));
                    check("remove", round);
                }
                break;
            case 3:
                if (n > 0) {
                    const size_t from = pick(n), to = pick(n);
                    auto c = model[from];
                    parent->setChildIndex(c, int(to));
                    model.erase(model.begin() + long(from));
                    model.insert(model.begin() + long(to), c);
                    check("move", round);
                }
                break;
            case 4:
                if (n > 0) {
                    const size_t a = pick(n), b = pick(n);
                    parent->swapChildrenAt(int(a), int(b));
                    std::swap(model[a], model[b]);
                    check("swap", round);
                }
                break;
            case 5:
                if (n > 0) {
                    model[pick(n)]->set_name(names[pick(std::size(names))]);
                    check("rename", round);
                }
                break;
            case 6:
                if (n > 0) {  // addChild of a child already here moves it to the top
                    const size_t at = pick(n);
                    auto c = model[at];
                    parent->addChild(c);
                    model.erase(model.begin() + long(at));
                    model.push_back(c);
                    check("re-add", round);
                }
                break;
            case 8:
            case 9: {  // at either end, as a plain array is used
                const size_t at = pick(2) ? 0 : n;
                if (growing || n == 0) {
                    auto s = named(pick(3) ? "" : "x");
                    if (at == n) parent->addChild(s);
                    else parent->addChildAt(s, 0);
                    model.insert(model.begin() + long(at), s);
                    check("add at an end", round);
                } else {
                    const size_t from = at == n ? n - 1 : 0;
                    EXPECT_EQ(parent->removeChildAt(int(from)), model[from]);
                    model.erase(model.begin() + long(from));
                    check("remove at an end", round);
                }
                break;
            }
            case 7:
                if (n > 0 && !growing) {  // a child taken away by another parent
                    const size_t at = pick(n);
                    auto other = rt::make<Sprite>();
                    other->addChild(model[at]);
                    EXPECT_EQ(model[at]->parentLink(), other.get());
                    model.erase(model.begin() + long(at));
                    check("reparent", round);
                }
                break;
        }
    }
}

}  // namespace
}  // namespace nme
