/*
 * Tests EventDispatcher on listener order, phase selection, removal during dispatch, weak
 * listeners, helper events, the reflected nmeEventMap field, session hooks and thread safety, and
 * then OwnedDispatchers' per-dispatcher counts. Recorder appends one tag character per call, so
 * most tests compare that string with the expected call order. Sessions are anon records
 * registered with EventDispatcher::addInstance, whose onEventAdded, onEventRemoved and
 * onBeforeEventDispatch functions the tests expect the dispatcher to call. The test sessions mark
 * each added listener with their record by setMarked, which lets removals and removeAllEvents be
 * traced back to them.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "kit/events/EventDispatcher.hpp"
#include "kit/events/IOErrorEvent.hpp"
#include "kit/events/MouseEvent.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/core/Error.hpp"

namespace nme {
namespace {

struct Recorder {
    std::string calls;
    // Each handler appends its tag to calls; the returned function is what removeEventListener
    // needs to take it off again.
    rt::Ref<rt::Function> handler(EventDispatcher& d, const char* type, char tag, bool capture = false,
                                  int priority = 0) {
        return listen(
            d, rt::String(type), [this, tag](Event&) { calls += tag; }, capture, priority);
    }
};

TEST(EventDispatcher, PriorityOrderAndLateZeroPriorityAppends) {
    auto d = rt::make<EventDispatcher>();
    Recorder r;
    r.handler(*d, "x", 'a', false, 0);
    r.handler(*d, "x", 'b', false, 5);
    r.handler(*d, "x", 'c', false, -1);
    r.handler(*d, "x", 'd', false, 0);  // appended after the -1 entry
    r.handler(*d, "x", 'e', false, 5);  // equal priority keeps the order of addition
    // Trace: a(0), then b(5) sorts to b a, c(-1) sorts to b a c, d(0) is only appended to give b a
    // c d, and e(5) sorts the whole list with ties kept, giving b e a d c.
    EXPECT_TRUE(d->dispatchEvent(rt::make<Event>(rt::String("x"))));
    // The last non-zero addition sorted again: 5, 5, 0, 0, -1 with ties by addition.
    EXPECT_EQ(r.calls, "beadc");
}

TEST(EventDispatcher, ZeroPriorityAfterSortIsCalledLast) {
    auto d = rt::make<EventDispatcher>();
    Recorder r;
    r.handler(*d, "x", 'a', false, 0);
    r.handler(*d, "x", 'b', false, 5);
    r.handler(*d, "x", 'c', false, -1);
    r.handler(*d, "x", 'd', false, 0);
    d->dispatchEvent(rt::make<Event>(rt::String("x")));
    // No addition after d has a non-zero priority, so nothing sorts again and d stays after c: b a
    // c d.
    EXPECT_EQ(r.calls, "bacd");
}

TEST(EventDispatcher, CapturePhaseSelectsListeners) {
    auto d = rt::make<EventDispatcher>();
    Recorder r;
    r.handler(*d, "x", 'c', true);
    r.handler(*d, "x", 'p', false);
    // The capture listener fires only in the capturing phase and the other in both the target and
    // bubbling phases, hence c, then p twice.
    const int phases[] = {Event::CAPTURING_PHASE, Event::AT_TARGET, Event::BUBBLING_PHASE};
    for (int phase : phases) {
        auto e = rt::make<Event>(rt::String("x"));
        e->eventPhase = phase;
        d->dispatchEvent(e);
    }
    EXPECT_EQ(r.calls, "cpp");
}

TEST(EventDispatcher, RemovalInsideHandlerSkipsTheRemovedListener) {
    auto d = rt::make<EventDispatcher>();
    Recorder r;
    rt::Ref<rt::Function> second;
    // The first listener removes the second during each dispatch. The second must be skipped in
    // that same dispatch while c still runs, so each dispatch gives a then c.
    listen(*d, rt::String("x"), [&](Event&) {
        r.calls += 'a';
        d->removeEventListener(rt::String("x"), rt::Dynamic(second));
    });
    second = r.handler(*d, "x", 'b');
    r.handler(*d, "x", 'c');
    d->dispatchEvent(rt::make<Event>(rt::String("x")));
    d->dispatchEvent(rt::make<Event>(rt::String("x")));
    EXPECT_EQ(r.calls, "acac");
    // c remains, so the type still has a listener.
    EXPECT_TRUE(d->hasEventListener(rt::String("x")));
}

TEST(EventDispatcher, StopImmediatePropagationStillReturnsTrue) {
    auto d = rt::make<EventDispatcher>();
    Recorder r;
    listen(*d, rt::String("x"), [&](Event& e) {
        r.calls += 'a';
        e.stopImmediatePropagation();
    });
    r.handler(*d, "x", 'b');
    // dispatchEvent returns true here although propagation stopped after a, and false below for a
    // type nobody listens to.
    EXPECT_TRUE(d->dispatchEvent(rt::make<Event>(rt::String("x"))));
    EXPECT_EQ(r.calls, "a");
    EXPECT_FALSE(d->dispatchEvent(rt::make<Event>(rt::String("other"))));
}

TEST(EventDispatcher, QueriesAfterRemovalAndTargets) {
    auto d = rt::make<EventDispatcher>();
    EXPECT_FALSE(d->willTrigger(rt::String("x")));
    auto fn = listen(*d, rt::String("x"), [](Event&) {});
    d->removeEventListener(rt::String("x"), rt::Dynamic(fn));
    // After the only listener is removed, willTrigger still answers true while hasEventListener
    // answers false.
    EXPECT_TRUE(d->willTrigger(rt::String("x")));
    EXPECT_FALSE(d->hasEventListener(rt::String("x")));
    EXPECT_EQ(d->toString().str(), "[object nme.events.EventDispatcher]");

    auto e = rt::make<Event>(rt::String("x"));
    listen(*d, rt::String("x"), [](Event&) {});
    d->dispatchEvent(e);
    // The dispatcher is both target and current target when the event is dispatched on it
    // directly.
    EXPECT_EQ(e->target.get(), d.get());
    EXPECT_EQ(e->currentTarget.get(), d.get());
}

TEST(EventDispatcher, WeakHandlerIsDroppedOnceCollected) {
    auto d = rt::make<EventDispatcher>();
    int calls = 0;
    {
        auto fn = rt::makeFunction(1, [&](rt::Args) {
            ++calls;
            return rt::Dynamic();
        });
        // The fifth argument asks for a weak reference, so when fn's last strong reference ends
        // with this block the listener is dropped.
        d->addEventListener(rt::String("x"), rt::Dynamic(fn), false, 0, true);
        d->dispatchEvent(rt::make<Event>(rt::String("x")));
    }
    d->dispatchEvent(rt::make<Event>(rt::String("x")));
    EXPECT_EQ(calls, 1);
    // The collected listener is also gone from the list, not just silent.
    EXPECT_FALSE(d->hasEventListener(rt::String("x")));
}

// Stands for a script function: a fresh wrapper at every crossing.
class ScriptFunction : public rt::Function {
public:
    // rt::Function(1) declares one argument, and calls points at the test's counter.
    explicit ScriptFunction(int* calls) : rt::Function(1), calls_(calls) {}
    rt::Dynamic call(rt::Args) override {
        ++*calls_;
        return rt::Dynamic();
    }

private:
    int* calls_;
};

TEST(EventDispatcher, WeakScriptHandlersStayWhileTheirWrapperIsGone) {
    auto d = rt::make<EventDispatcher>();
    int calls = 0;
    // The only strong reference to this wrapper is the temporary passed here, yet the weak
    // listener must still fire on the next dispatch.
    d->addEventListener(rt::String("x"), rt::Dynamic(rt::make<ScriptFunction>(&calls)), false, 0, true);
    d->dispatchEvent(rt::make<Event>(rt::String("x")));
    EXPECT_EQ(calls, 1);
}

TEST(EventDispatcher, DefaultEventsOfTheHelpers) {
    auto d = rt::make<EventDispatcher>();
    rt::Ref<Event> seen;
    // keep holds a reference to the event so its fields can be read after the dispatch returns.
    auto keep = [&](Event& e) { seen = rt::Ref<Event>(&e); };
    listen(*d, rt::String("ioError"), keep);
    // The helper's IOErrorEvent bubbles, cannot be cancelled, and has empty text and id 0.
    d->DispatchIOErrorEvent();
    auto* io = dynamic_cast<IOErrorEvent*>(seen.get());
    ASSERT_NE(io, nullptr);
    EXPECT_TRUE(io->bubbles);
    EXPECT_FALSE(io->cancelable);
    EXPECT_EQ(io->text.str(), "");
    EXPECT_EQ(io->errorID, 0);
    listen(*d, rt::String("complete"), keep);
    d->DispatchCompleteEvent();
    EXPECT_EQ(seen->type.str(), "complete");
    EXPECT_FALSE(seen->bubbles);
}

// A map written by name takes the place of every list: its entries fire, the old ones do not.
TEST(EventDispatcher, TheEventMapIsWritableByName) {
    auto from = rt::make<EventDispatcher>(), to = rt::make<EventDispatcher>();
    Recorder r;
    r.handler(*from, "x", 'a');
    r.handler(*from, "x", 'b', true);
    r.handler(*to, "y", 'c');
    // Copying from's map into to replaces all of to's lists. y's listener c is gone, and x's a,
    // added without capture, and b, added with capture, now live on to.
    rt::setField(rt::Dynamic(to), rt::String("nmeEventMap"),
                 rt::getField(rt::Dynamic(from), rt::String("nmeEventMap")));
    // y has no listeners after the swap, so the dispatch returns false.
    EXPECT_FALSE(to->dispatchEvent(rt::make<Event>(rt::String("y"))));
    auto capturing = rt::make<Event>(rt::String("x"));
    capturing->eventPhase = 1;
    EXPECT_TRUE(to->dispatchEvent(rt::make<Event>(rt::String("x"))));
    // The plain dispatch reaches a and the one with its phase changed reaches b, so each fires
    // once, giving "ab".
    EXPECT_TRUE(to->dispatchEvent(capturing));
    EXPECT_TRUE(to->everListened(rt::String("x"), true));
    EXPECT_EQ(r.calls, "ab");
    // A number, a map whose entry is not an array, and an array holding a string instead of
    // listeners must each throw.
    const rt::Dynamic refused[] = {rt::Dynamic(3), rt::Dynamic(rt::makeAnon({{"x", rt::Dynamic(1)}})),
                                   rt::Dynamic(rt::makeAnon({{"x", rt::Dynamic(rt::makeArray({rt::Dynamic("no")}))}}))};
    for (const rt::Dynamic& value : refused) {
        EXPECT_THROW(rt::setField(rt::Dynamic(to), rt::String("nmeEventMap"), value), rt::Thrown)
            << rt::toString(value).str();
        EXPECT_TRUE(to->hasEventListener(rt::String("x"))) << "a refused map changes nothing";
    }
    // Writing null clears every list, and reading the field back gives null.
    rt::setField(rt::Dynamic(to), rt::String("nmeEventMap"), rt::Dynamic());
    EXPECT_TRUE(rt::getField(rt::Dynamic(to), rt::String("nmeEventMap")).isNull());
    EXPECT_FALSE(to->dispatchEvent(rt::make<Event>(rt::String("x"))));
}

TEST(EventClasses, ConstructorDefaultsThroughReflection) {
    struct Case {
        const char* cls;
        const char* type;
        bool bubbles;
    };
    const Case cases[] = {
        {"nme.events.MouseEvent", "click", true},      {"nme.events.KeyboardEvent", "keyDown", false},
        {"nme.events.IOErrorEvent", "ioError", true},  {"nme.events.FocusEvent", "focusIn", true},
        {"nme.events.TouchEvent", "touchBegin", true}, {"nme.events.Event", "enterFrame", false},
    };
    for (const auto& c : cases) {
        rt::Class* cls = rt::Class::resolve(c.cls);
        ASSERT_NE(cls, nullptr) << c.cls;
        const rt::Dynamic args[] = {rt::Dynamic(c.type)};
        // Only the type is passed, so bubbles, cancelable and phase come from each class's
        // constructor defaults.
        auto e = cls->construct(rt::Args(args)).ref<Event>();
        ASSERT_TRUE(e) << c.cls;
        EXPECT_EQ(e->bubbles, c.bubbles) << c.cls;
        EXPECT_FALSE(e->cancelable) << c.cls;
        // A newly constructed event starts in the at-target phase.
        EXPECT_EQ(e->eventPhase, Event::AT_TARGET);
    }
    // Constructed with no arguments at all; the field checked still has its default.
    rt::Dynamic focus = rt::Class::resolve("nme.events.FocusEvent")->construct(rt::Args());
    EXPECT_EQ(rt::toString(rt::getField(focus, rt::String("direction"))).str(), "none");
    rt::Dynamic touch = rt::Class::resolve("nme.events.TouchEvent")->construct(rt::Args());
    EXPECT_EQ(rt::getField(touch, rt::String("sizeX")).asFloat(), 1.0);
    auto mouse = rt::make<MouseEvent>(rt::String("click"));
    mouse->stageX = 4;
    // clone keeps the subclass's own fields such as stageX, not only the base Event fields.
    auto copy = rt::cast<MouseEvent>(mouse->clone());
    EXPECT_EQ(copy->stageX, 4);
    EXPECT_EQ(copy->toString().str(), "[MouseEvent type=\"click\" bubbles=true cancelable=false]");
    // ENTER_FRAME is read as a static field of the class object through reflection.
    EXPECT_EQ(rt::toString(rt::getField(rt::Dynamic(rt::Class::resolve("nme.events.Event")), rt::String("ENTER_FRAME")))
                  .str(),
              "enterFrame");
}

// A session record whose hooks count listeners per dispatcher, as a session does.
struct FakeSession {
    rt::Ref<rt::Anon> record = rt::make<rt::Anon>();
    int added = 0, removed = 0;
    std::thread::id thread = std::this_thread::get_id();
    FakeSession() {
        record->set(rt::String("onEventAdded"), rt::Dynamic(rt::makeFunction(2, [this](rt::Args a) {
                        // Adds from other threads are ignored, so only listeners added on the
                        // creating thread are counted and marked.
                        if (std::this_thread::get_id() != thread) return rt::Dynamic();
                        ++added;
                        // Argument 1 is the listener; marking it with this record is what ties it
                        // to the session for removeAllEvents.
                        rt::arg(a, 1).as<Listener>()->setMarked(rt::Dynamic(record));
                        return rt::Dynamic();
                    })));
        record->set(rt::String("onEventRemoved"), rt::Dynamic(rt::makeFunction(2, [this](rt::Args) {
                        ++removed;
                        return rt::Dynamic();
                    })));
        record->set(rt::String("onBeforeEventDispatch"),
                    rt::Dynamic(rt::makeFunction(2, [](rt::Args) { return rt::Dynamic(); })));
    }
};

TEST(EventDispatcher, SessionsStampListenersAndAreToldOfRemovals) {
    FakeSession s;
    EventDispatcher::addInstance(rt::Dynamic(s.record));
    auto d = rt::make<EventDispatcher>();
    auto fn = listen(*d, rt::String("x"), [](Event&) {});
    // The other thread's add reaches the hook, which returns early, so that listener stays
    // unmarked.
    std::thread([&] { listen(*d, rt::String("x"), [](Event&) {}); }).join();
    EXPECT_EQ(s.added, 1);  // the other thread's listener stays unstamped
    d->removeEventListener(rt::String("x"), rt::Dynamic(fn));
    // Removing the marked listener calls onEventRemoved once.
    EXPECT_EQ(s.removed, 1);
    d->dispatchEvent(rt::make<Event>(rt::String("x")));  // drops the null slot, tells no one
    EXPECT_EQ(s.removed, 1);

    listen(*d, rt::String("y"), [](Event&) {});
    // Only listeners marked with this record are removed, and the one removal, y, is reported.
    d->removeAllEvents(true, rt::Dynamic(s.record));
    EXPECT_EQ(s.removed, 2);
    EXPECT_TRUE(d->hasEventListener(rt::String("x")));  // the unstamped one stays
    EXPECT_FALSE(d->hasEventListener(rt::String("y")));
    // removeInstance answers true for a record that was registered.
    EXPECT_TRUE(EventDispatcher::removeInstance(rt::Dynamic(s.record)));
    listen(*d, rt::String("z"), [](Event&) {});
    // added stays at 2: y was the second, and z, added after removeInstance, reaches no hook.
    EXPECT_EQ(s.added, 2);
}

TEST(EventDispatcher, ConcurrentAddsAndDispatchesKeepTheList) {
    auto d = rt::make<EventDispatcher>();
    std::atomic<int> calls{0};
    std::thread other([&] {
        for (int i = 0; i < 500; ++i)
            listen(
                *d, rt::String("x"), [&](Event&) { ++calls; }, false, i % 3);
    });
    for (int i = 0; i < 200; ++i) d->dispatchEvent(rt::make<Event>(rt::String("x")));
    other.join();
    calls = 0;
    d->dispatchEvent(rt::make<Event>(rt::String("x")));
    // After the join all 500 listeners must be present, so no add was lost in the race.
    EXPECT_EQ(calls.load(), 500);
}

TEST(EventDispatcher, TargetAndOwnerRewrittenWhileAnotherThreadDispatches) {
    // A script may set `nmeTarget` and a listener's `marked` on its thread while the main thread
    // dispatches the object's events (a sound's load events): each dispatch sees a whole value,
    // never one being released.
    auto d = rt::make<EventDispatcher>();
    std::atomic<int> calls{0};
    listen(*d, rt::String("x"), [&](Event&) { ++calls; });
    // The writer thread needs x's first Listener, which is reached through the map's array.
    rt::Ref<Listener> entry =
        d->nmeEventMap().asObject()->getField(rt::String("x"), true).as<rt::Array>()->get(0).ref<Listener>();
    auto session = [] {
        auto record = rt::make<rt::Anon>();
        record->set(rt::String("onBeforeEventDispatch"),
                    rt::Dynamic(rt::makeFunction(2, [](rt::Args a) { return rt::arg(a, 0); })));
        return rt::Dynamic(record);
    };
    std::atomic<bool> done{false};
    std::thread writer([&] {
        while (!done) {
            // Each pass replaces the target and the listener's mark, releasing the previous values
            // while dispatches read them.
            d->setNmeTarget(rt::make<rt::Anon>());
            entry->setMarked(session());
        }
    });
    for (int i = 0; i < 2000; ++i) {
        auto e = rt::make<Event>(rt::String("x"));
        d->dispatchEvent(e);
        // Every dispatch must find a target even while the writer is replacing it.
        EXPECT_TRUE(e->target) << i;
    }
    done = true;
    writer.join();
    // The listener fires on every one of the 2000 dispatches.
    EXPECT_EQ(calls.load(), 2000);
}

}  // namespace
}  // namespace nme

#include "kit/events/OwnedDispatchers.hpp"

namespace nme {
namespace {

// A session whose hooks keep its references in OwnedDispatchers, as the sessions do.
struct CountingSession {
    rt::Ref<rt::Anon> record = rt::make<rt::Anon>();
    OwnedDispatchers owned;
    CountingSession() {
        record->set(rt::String("onEventAdded"), rt::Dynamic(rt::makeFunction(2, [this](rt::Args a) {
                        // Argument 0 is the dispatcher, and OwnedDispatchers counts it once per
                        // added listener.
                        owned.added(*rt::arg(a, 0).as<EventDispatcher>());
                        rt::arg(a, 1).as<Listener>()->setMarked(rt::Dynamic(record));
                        return rt::Dynamic();
                    })));
        record->set(rt::String("onEventRemoved"), rt::Dynamic(rt::makeFunction(2, [this](rt::Args a) {
                        owned.removed(*rt::arg(a, 0).as<EventDispatcher>());
                        return rt::Dynamic();
                    })));
        record->set(rt::String("onBeforeEventDispatch"),
                    rt::Dynamic(rt::makeFunction(2, [](rt::Args a) { return rt::arg(a, 0); })));
    }
};

TEST(OwnedDispatchers, CountsFollowListenersAndClearingRemovesThem) {
    CountingSession s;
    EventDispatcher::addInstance(rt::Dynamic(s.record));
    auto a = rt::make<EventDispatcher>(), b = rt::make<EventDispatcher>();
    auto fa = listen(*a, rt::String("x"), [](Event&) {});
    listen(*a, rt::String("y"), [](Event&) {});
    listen(*b, rt::String("x"), [](Event&) {});
    // a has two listeners from this session, so its count is 2.
    EXPECT_EQ(s.owned.counter(*a), 2);
    // size counts distinct dispatchers, a and b.
    EXPECT_EQ(s.owned.size(), 2u);
    a->removeEventListener(rt::String("x"), rt::Dynamic(fa));
    EXPECT_EQ(s.owned.counter(*a), 1);
    // Clearing the session removes its marked listeners from every dispatcher and empties the
    // records.
    s.owned.clearSession(rt::Dynamic(s.record));
    EXPECT_EQ(s.owned.size(), 0u);
    EXPECT_FALSE(a->hasEventListener(rt::String("y")));
    EXPECT_FALSE(b->hasEventListener(rt::String("x")));
    listen(*a, rt::String("z"), [](Event&) {});  // no longer stamped
    EXPECT_EQ(s.owned.size(), 0u);
}

TEST(OwnedDispatchers, RecordsKeepTheirOrderThroughManyDrops) {
    OwnedDispatchers owned;
    std::vector<rt::Ref<EventDispatcher>> ds;
    for (int i = 0; i < 100; ++i) ds.push_back(rt::make<EventDispatcher>());
    for (auto& d : ds) owned.added(*d);
    // ds[99] is added twice, so its count is 2.
    owned.added(*ds[99]);
    // Every i from 0 to 98 that is not a multiple of 10 is dropped, 89 in all, leaving ds[0],
    // ds[10] and so on up to ds[90].
    for (int i = 0; i < 99; ++i)
        if (i % 10 != 0) owned.removed(*ds[size_t(i)]);  // enough gaps to close them up
    // ds[99]'s count falls from 2 to 1, so it stays listed in its place.
    owned.removed(*ds[99]);
    // ds[1] was dropped earlier, so adding it again puts it at the end.
    owned.added(*ds[1]);  // dropped before: listed again, last
    // Ten multiples of 10, plus ds[99] and ds[1], make 12.
    ASSERT_EQ(owned.size(), 12u);
    auto records = owned.records();
    std::vector<EventDispatcher*> order;
    for (auto& r : records->items()) order.push_back(rt::getField(r, rt::String("dispatcher")).as<EventDispatcher>());
    std::vector<EventDispatcher*> expected;
    for (int i = 0; i < 99; i += 10) expected.push_back(ds[size_t(i)].get());
    expected.push_back(ds[99].get());
    expected.push_back(ds[1].get());
    EXPECT_EQ(order, expected);
    EXPECT_EQ(owned.counter(*ds[99]), 1);
    // A dropped dispatcher reports a count of 0.
    EXPECT_EQ(owned.counter(*ds[5]), 0);
}

TEST(OwnedDispatchers, AddsAndRemovesFromTwoThreadsKeepTheCounts) {
    OwnedDispatchers owned;
    auto d = rt::make<EventDispatcher>();
    std::thread t([&] {
        for (int i = 0; i < 10000; ++i) owned.added(*d);
    });
    // Each thread adds 10000, so the count reaches 20000.
    for (int i = 0; i < 10000; ++i) owned.added(*d);
    t.join();
    std::thread r([&] {
        for (int i = 0; i < 9999; ++i) owned.removed(*d);
    });
    // 9999 plus 10000 removals leave exactly 1, which must still have one record.
    for (int i = 0; i < 10000; ++i) owned.removed(*d);
    r.join();
    EXPECT_EQ(owned.counter(*d), 1);
    EXPECT_EQ(owned.records()->length(), 1u);
}

}  // namespace
}  // namespace nme
