#include <gtest/gtest.h>

#include <thread>

#include "runtime/core/Containers.hpp"
#include "runtime/core/Object.hpp"

using namespace rt;

namespace {

// A host class whose script-facing API has its own retain and release, as handles and locks do.
class Handle : public Object {
public:
    explicit Handle(int& destroyed) : destroyed_(destroyed) {}
    ~Handle() override { ++destroyed_; }
    void retain() { ++ownRetains; }
    void release() { ++ownReleases; }
    int ownRetains = 0, ownReleases = 0;

private:
    int& destroyed_;
};

// Hands references to itself out while it is made: to a thread that releases its reference at
// once, and
// to a holder of its own that it drops again before its constructor returns.
class HandsItselfOut : public Object {
public:
    explicit HandsItselfOut(int& destroyed) : destroyed_(destroyed) {
        std::thread([self = Ref<HandsItselfOut>(this)] {}).join();
        Ref<HandsItselfOut> held(this);
        held = nullptr;
    }
    ~HandsItselfOut() override { ++destroyed_; }

private:
    int& destroyed_;
};

// Whether `new T` compiles where it is asked.
template <class T>
concept MadeByBareNew = requires {
    new T(std::declval<int&>());
};

}  // namespace

// An object holds its first count from the start: what its constructor hands out and takes back
// cannot free it, and make takes that count over.
TEST(Ref, AnObjectOutlivesCountsOfItselfLetGoWhileItIsMade) {
    int destroyed = 0;
    {
        Ref<HandsItselfOut> made = make<HandsItselfOut>(destroyed);
        EXPECT_EQ(destroyed, 0);
        EXPECT_EQ(made->refCount(), 1);
    }
    EXPECT_EQ(destroyed, 1);
    static_assert(!MadeByBareNew<HandsItselfOut>, "a bare new would leave a count that nobody lets go");
    static_assert(!MadeByBareNew<Handle>);
}

// A debug build stops where a reference count goes wrong.
TEST(RefDeathTest, ACountLetGoThatNobodyHeldStops) {
#ifdef NDEBUG
    GTEST_SKIP() << "checked in debug builds";
#else
    int destroyed = 0;
    EXPECT_DEATH(
        {
            Ref<Handle> made = make<Handle>(destroyed);
            made->Object::release();
            made->Object::release();
            made.detach();
        },
        "count fault");
    EXPECT_DEATH(
        {
            // Freed by a reference taken to it and released before make took its first.
            struct Early : Object {
                Early() { Ref<Early>::adopt(this); }
            };
            make<Early>();
        },
        "freed while it was made");
#endif
}

// Chains of containers far deeper than a thread's stack could free a frame per level: each holds
// the next, of one kind or of several in turn, and the whole chain goes with its head.
TEST(Ref, ADeepChainOfContainersIsFreedWithoutRecursion) {
    const auto chainOf = [](int kinds) {
        Dynamic head;
        for (int i = 0; i < 300000; ++i) {
            switch (i % kinds) {
                case 0:
                    head = Dynamic(makeArray({head}));
                    break;
                case 1:
                    head = Dynamic(makeAnon({{String("next"), head}}));
                    break;
                case 2: {
                    auto map = make<StringMap>();
                    map->set(String("next"), head);
                    head = Dynamic(map);
                    break;
                }
            }
        }
        return head;
    };
    for (int kinds : {1, 3}) {
        Dynamic chain = chainOf(kinds);
        chain = Dynamic();
        EXPECT_TRUE(chain.isNull()) << kinds;
    }
}

TEST(Ref, CountsWithObjectsOwnCountNotMembersOfTheSameName) {
    int destroyed = 0;
    {
        Ref<Handle> a = make<Handle>(destroyed);
        Ref<Handle> b = a;
        Ref<Object> c = a;
        EXPECT_EQ(a->refCount(), 3);
        EXPECT_EQ(a->ownRetains, 0);
        EXPECT_EQ(a->ownReleases, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

// A setter handed its own field's text (`name_ = name` through a reference) keeps the text.
TEST(Ref, ATextAssignedToItselfKeepsItsValue) {
    for (const String& text : {String(), String(""), String("kept"), String(std::string(300, 'k'))}) {
        String s = text;
        const String& alias = s;
        s = alias;
        EXPECT_EQ(s.isNull(), text.isNull());
        EXPECT_EQ(s.view(), text.view());
    }
}
