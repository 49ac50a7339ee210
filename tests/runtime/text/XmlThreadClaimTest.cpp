// An XML tree is one thread's: its nodes share their parent's child list, so a node another
// thread touched first, or a sibling of one, is refused on every other thread.
#include <gtest/gtest.h>

#include <thread>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/ThreadUse.hpp"
#include "runtime/text/Xml.hpp"

namespace {

using rt::Ref;
using rt::String;
using rt::Xml;

bool usableOnAnotherThread(const rt::Object& node) {
    bool usable = false;
    std::thread other([&] { usable = rt::usableHere(node, rt::threadUseOf(node.getClass())); });
    other.join();
    return usable;
}

bool usableHere(const rt::Object& node) { return rt::usableHere(node, rt::threadUseOf(node.getClass())); }

TEST(XmlThreadClaim, TheFirstUseOfAnyNodeTakesTheWholeTree) {
    Ref<Xml> doc = Xml::parse(String("<r><a><deep/></a><b/></r>"));
    Ref<Xml> r = doc->firstElement();
    Ref<Xml> a = r->firstElement(), b = r->children()[1], deep = a->firstElement();
    ASSERT_TRUE(usableHere(*deep));  // a leaf claims its root and siblings too
    for (const Ref<Xml>& node : {doc, r, a, b, deep}) {
        EXPECT_FALSE(usableOnAnotherThread(*node)) << node->toString().str();
        EXPECT_TRUE(usableHere(*node));
    }
    // Taken out, a node keeps its claim; a tree another thread made is that thread's.
    r->removeChild(b);
    EXPECT_FALSE(usableOnAnotherThread(*b));
    Ref<Xml> theirs;
    std::thread other([&] {
        theirs = Xml::parse(String("<t/>"));
        EXPECT_TRUE(usableHere(*theirs));
    });
    other.join();
    EXPECT_FALSE(usableHere(*theirs));
}

TEST(XmlThreadClaim, ANodeAddedToATreeTakesItsClaim) {
    Ref<Xml> claimed = Xml::parse(String("<r/>"));
    ASSERT_TRUE(usableHere(*claimed));
    // Made by the host and never used by a script: joined, it is the tree's.
    Ref<Xml> loose = Xml::parse(String("<n><m/></n>"))->firstElement();
    claimed->firstElement()->addChild(loose);
    EXPECT_FALSE(usableOnAnotherThread(*loose->firstElement()));
    // An unclaimed tree that takes a claimed node takes its claim.
    Ref<Xml> fresh = Xml::parse(String("<f><g/></f>"));
    fresh->firstElement()->insertChild(loose, 0);
    EXPECT_FALSE(usableOnAnotherThread(*fresh->firstElement()->children()[1]));
    EXPECT_TRUE(usableHere(*fresh));
}

TEST(ThreadRule, AnyThreadIsNotInheritedAndEnumerationsAreEveryones) {
    // Class objects and enumeration values are everyone's; a plain object is its first user's.
    const rt::Class* xml = Xml::staticClass();
    EXPECT_EQ(rt::threadUseOf(xml->getClass()), rt::ThreadUse::AnyThread);
    EXPECT_EQ(rt::threadUseOf(rt::Object::staticClass()), rt::ThreadUse::FirstUser);
    rt::Class* kinds = rt::registerEnum("test.ThreadRuleKinds", {{String("One"), 0}});
    EXPECT_EQ(rt::threadUseOf(kinds), rt::ThreadUse::AnyThread);
    // Classes live as long as the process, as registered ones do.
    rt::Class* base = rt::make<rt::Class>(String("test.LockingBase"), rt::ClassKind::Class).detach();
    rt::Class* derived = rt::make<rt::Class>(String("test.PlainDerived"), rt::ClassKind::Class).detach();
    rt::Class* main = rt::make<rt::Class>(String("test.MainDerived"), rt::ClassKind::Class).detach();
    rt::Class* below = rt::make<rt::Class>(String("test.BelowMain"), rt::ClassKind::Class).detach();
    derived->setSuper(base);
    main->setSuper(derived);
    below->setSuper(main);
    rt::setThreadUse(base, rt::ThreadUse::AnyThread);
    rt::setThreadUse(main, rt::ThreadUse::MainThread);
    for (rt::Class* c : {base, derived, main, below}) c->finish();
    EXPECT_EQ(rt::threadUseOf(base), rt::ThreadUse::AnyThread);
    EXPECT_EQ(rt::threadUseOf(derived), rt::ThreadUse::FirstUser);
    EXPECT_EQ(rt::threadUseOf(main), rt::ThreadUse::MainThread);
    EXPECT_EQ(rt::threadUseOf(below), rt::ThreadUse::MainThread);
}

}  // namespace
