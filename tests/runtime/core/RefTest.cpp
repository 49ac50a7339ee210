#include <gtest/gtest.h>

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

}  // namespace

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
