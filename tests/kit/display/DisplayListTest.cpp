/*
 * Checks the display kit from the outside: event phases on a tree, the stage point of hand-made
 * mouse events, added and stage events while reparenting, child list edits and their error codes,
 * transforms and bounds, the input router's synthesis of over, out, roll, click, focus, text and
 * drag, hit tests under the object flags, stage lifetime, and how the stage view fits a window.
 * The helpers box, PhaseLog, VirtualClock, InputScene and TypingTarget build shared fixtures; each
 * test makes its own stage, so no state crosses tests except the PollTimer clock, which
 * VirtualClock sets and clears.
 */
#include <gtest/gtest.h>

#include <string>

#include "kit/display/InputRouter.hpp"
#include "kit/display/Shape.hpp"
#include "kit/display/Sprite.hpp"
#include "kit/display/Stage.hpp"
#include "kit/events/MouseEvent.hpp"
#include "kit/utils/PollTimer.hpp"
#include "runtime/core/Error.hpp"

namespace nme {
namespace {

// The rectangle is drawn at the local origin before the sprite is moved, so in parent space it
// covers x..x+w by y..y+h, which the hit and bounds numbers below rely on.
rt::Ref<Sprite> box(const char* name, double x, double y, double w, double h, uint32_t color = 0xff0000) {
    auto s = rt::make<Sprite>();
    s->set_name(rt::String(name));
    s->get_graphics()->beginFill(color, 1);
    s->get_graphics()->drawRect(0, 0, w, h);
    s->set_x(x);
    s->set_y(y);
    return s;
}

// Logs "name:type:phase" for every listener call on the objects it watches.
struct PhaseLog {
    std::string text;
    // One closure goes in as both a capture and a non-capture listener; the name is copied now, so
    // a later rename leaves the log unchanged.
    void watch(DisplayObject& o, const char* type) {
        std::string name = o.get_name().str();
        auto add = [this, name](Event& e) {
            text += name + ":" + e.type.str() + ":" + std::to_string(e.eventPhase) + " ";
        };
        listen(o, rt::String(type), add, true);
        listen(o, rt::String(type), add, false);
    }
};

// Phases log as 1 for capture, 2 at the target and 3 while bubbling; c is expected once at phase 2
// although watch gave it two listeners.
TEST(DisplayList, CaptureTargetBubbleOrderOnThreeDeepTree) {
    auto stage = rt::make<Stage>(100, 100);
    auto a = box("a", 0, 0, 50, 50), b = box("b", 0, 0, 50, 50), c = box("c", 0, 0, 50, 50);
    stage->addChild(a);
    a->addChild(b);
    b->addChild(c);
    PhaseLog log;
    for (DisplayObject* o : {static_cast<DisplayObject*>(a.get()), static_cast<DisplayObject*>(b.get()),
                             static_cast<DisplayObject*>(c.get())})
        log.watch(*o, "click");
    c->dispatchEvent(rt::make<MouseEvent>(rt::String("click")));
    EXPECT_EQ(log.text, "a:click:1 b:click:1 c:click:2 b:click:3 a:click:3 ");

    log.text.clear();
    // Not bubbling, this event has no phase 3, and the priority-10 capture listener on b stops it
    // before c; b's own logging listener still runs, so stopping keeps the rest of the current
    // object's listeners.
    auto quiet = rt::make<Event>(rt::String("click"));  // does not bubble
    listen(
        *b, rt::String("click"), [](Event& e) { e.stopPropagation(); }, true, 10);
    c->dispatchEvent(quiet);
    EXPECT_EQ(log.text, "a:click:1 b:click:1 ");
}

// A mouse event made by hand is where its local point lies on the stage, through every transform
// above its target, whichever object it is sent to; the kit's own keep the pointer's place.
TEST(DisplayList, AHandMadeMouseEventTakesItsStagePointFromItsTarget) {
    auto stage = rt::make<Stage>(400, 400);
    auto outer = box("outer", 100, 50, 100, 100), inner = box("inner", 10, 20, 10, 10);
    outer->set_scaleX(2);
    stage->addChild(outer);
    outer->addChild(inner);
    std::string seen;
    for (DisplayObject* o : {static_cast<DisplayObject*>(outer.get()), static_cast<DisplayObject*>(inner.get())})
        listen(*o, rt::String("click"), [&seen](Event& e) {
            auto& m = static_cast<MouseEvent&>(e);
            seen += std::to_string(int(m.stageX)) + "," + std::to_string(int(m.stageY)) + " ";
        });
    // The local point is (5, 6). Sent to inner it maps through inner's offset (10, 20) to (15,
    // 26), then outer's scaleX 2 and offset (100, 50) to (130, 76); sent to outer it gives (110,
    // 56); the stage has no click listener.
    auto click = rt::make<MouseEvent>(rt::String("click"), false, false, 5, 6);
    inner->dispatchEvent(click);
    outer->dispatchEvent(click);
    stage->dispatchEvent(click);
    EXPECT_EQ(seen, "130,76 110,56 ");
    // After the last dispatch the target is the stage, whose transform leaves the local x 5 as the
    // stage x.
    EXPECT_EQ(click->stageX, 5);

    seen.clear();
    auto& in = stage->input();
    // Inner spans stage x 120..140 and y 70..80, so the real click at (125, 75) lands on it and
    // keeps the pointer's point while bubbling to outer.
    in.mouseButton(InputRouter::Left, true, 125, 75);
    in.mouseButton(InputRouter::Left, false, 125, 75);
    EXPECT_EQ(seen, "125,75 125,75 ");  // the inner box, then the outer one as it bubbles
}

// Only events at their target are logged, so each line names just the object the event was sent
// to.
TEST(DisplayList, AddedAndStageEventsAndReparenting) {
    auto stage = rt::make<Stage>(100, 100);
    auto parent = box("p", 0, 0, 10, 10), child = box("c", 0, 0, 10, 10), grand = box("g", 0, 0, 5, 5);
    child->addChild(grand);
    std::string log;
    for (auto* o : {child.get(), grand.get()}) {
        std::string n = o->get_name().str();
        for (const char* t : {"added", "removed", "addedToStage", "removedFromStage"})
            listen(*o, rt::String(t), [&log, n](Event& e) {
                if (e.eventPhase == Event::AT_TARGET) log += n + "." + e.type.str() + " ";
            });
    }
    // Parent is not on a stage yet, so only the added event of the child itself is heard, not
    // grand's and no stage events.
    parent->addChild(child);
    EXPECT_EQ(log, "c.added ");
    log.clear();
    stage->addChild(parent);
    EXPECT_EQ(log, "c.addedToStage g.addedToStage ");
    EXPECT_EQ(grand->stageOf(), stage.get());
    log.clear();
    // The move dispatches the whole removal, subtree included, before the additions; child lands
    // at index 1 above parent.
    stage->addChild(child);  // moves: removed from the old parent first
    EXPECT_EQ(log, "c.removed c.removedFromStage g.removedFromStage c.added c.addedToStage g.addedToStage ");
    EXPECT_EQ(parent->get_numChildren(), 0);
    EXPECT_EQ(stage->getChildIndex(child), 1);
}

// After addChildAt(c, 0) the order is c, a, b; the swap gives a, c, b; setChildIndex(a, 2) gives
// c, b, a; re-adding c gives b, a, c.
TEST(DisplayList, ChildListOperationsAndErrors) {
    auto root = rt::make<Sprite>();
    auto a = box("a", 0, 0, 1, 1), b = box("b", 0, 0, 1, 1), c = box("c", 0, 0, 1, 1);
    root->addChild(a);
    root->addChild(b);
    root->addChildAt(c, 0);
    EXPECT_EQ(root->getChildAt(0), c);
    root->swapChildren(a, c);
    EXPECT_EQ(root->getChildAt(0), a);
    root->setChildIndex(a, 2);
    EXPECT_EQ(root->getChildByName(rt::String("a")), a);
    EXPECT_EQ(root->getChildIndex(a), 2);
    root->addChild(c);  // already a child: moves to the top
    EXPECT_EQ(root->getChildIndex(c), 2);
    EXPECT_TRUE(root->contains(c));
    EXPECT_TRUE(root->contains(root));

    // Passes only when fn throws rt::Thrown whose message holds text; no throw is a failure, and
    // any other exception type escapes the lambda.
    auto expectError = [](auto fn, const char* text) {
        try {
            fn();
            ADD_FAILURE() << text;
        } catch (const rt::Thrown& e) {
            EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
        }
    };
    expectError([&] { a->addChild(root); }, "Error #2024");
    // Three children make index 3 out of range.
    expectError([&] { root->getChildAt(3); }, "Error #2006");
    expectError([&] { root->removeChild(rt::make<Sprite>()); }, "Error #2025");
    expectError([&] { root->addChild(nullptr); }, "Error #2007");
    root->removeChildren();
    EXPECT_EQ(root->get_numChildren(), 0);
    EXPECT_EQ(a->parentLink(), nullptr);
}

// With scaleX 2 the inner origin lies at 10 + 2 * 5 = 20 and 20 + 5 = 25; outer's 40-wide fill
// becomes 80 wide, and setting width back to 40 returns scaleX to 1.
TEST(DisplayList, TransformsBoundsAndCoordinates) {
    auto stage = rt::make<Stage>(200, 200);
    auto outer = box("o", 10, 20, 40, 30);
    auto inner = box("i", 5, 5, 10, 10);
    outer->addChild(inner);
    stage->addChild(outer);
    outer->set_scaleX(2);
    auto g = inner->localToGlobal(rt::make<Point>(0, 0).get());
    EXPECT_DOUBLE_EQ(g->x, 20);
    EXPECT_DOUBLE_EQ(g->y, 25);
    auto l = inner->globalToLocal(g.get());
    EXPECT_NEAR(l->x, 0, 1e-9);
    EXPECT_DOUBLE_EQ(outer->get_width(), 80);
    outer->set_width(40);
    EXPECT_DOUBLE_EQ(outer->get_scaleX(), 1);
    auto bounds = inner->getBounds(stage.get());
    EXPECT_DOUBLE_EQ(bounds->x, 15);
    EXPECT_DOUBLE_EQ(bounds->width, 10);
    // A 90 degree turn about (10, 20) sends local (x, y) to (10 - y, 20 + x), so the 40 by 30 fill
    // covers x -20..10 and y 20..60: (0, 30) is inside and (12, 30) is not.
    outer->set_rotation(90);
    EXPECT_DOUBLE_EQ(outer->get_width(), 30);
    EXPECT_TRUE(outer->hitTestPoint(0, 30, true));
    EXPECT_FALSE(outer->hitTestPoint(12, 30, true));
    outer->set_rotation(450);
    EXPECT_DOUBLE_EQ(outer->get_rotation(), 90);
}

// While alive, PollTimer reads time from ms, which tests advance by hand; the clock function
// points at this object, so it must outlive every timer use in the test and is cleared on
// destruction.
struct VirtualClock {
    double ms = 0;
    VirtualClock() {
        PollTimer::setClock([this] { return ms; });
    }
    ~VirtualClock() { PollTimer::setClock(nullptr); }
};

// A stage with two overlapping boxes, a circle and a logger of mouse events.
struct InputScene {
    rt::Ref<Stage> stage = rt::make<Stage>(200, 200);
    rt::Ref<Sprite> left = box("left", 0, 0, 100, 100), right = box("right", 50, 0, 100, 100);
    rt::Ref<Sprite> circle = rt::make<Sprite>();
    std::string log;
    InputScene() {
        circle->set_name(rt::String("circle"));
        circle->get_graphics()->beginFill(0xff, 1);
        circle->get_graphics()->drawCircle(50, 150, 40);
        stage->addChild(left);
        stage->addChild(right);
        stage->addChild(circle);
        // The null entry stands for the stage itself, so the stage gets the same target-only
        // logger as the three children.
        for (auto* o : {left.get(), right.get(), circle.get(), static_cast<Sprite*>(nullptr)}) {
            EventDispatcher& d = o ? static_cast<EventDispatcher&>(*o) : *stage;
            std::string n = o ? o->get_name().str() : "stage";
            for (const char* t : {"mouseOver", "mouseOut", "rollOver", "rollOut", "mouseDown", "mouseUp", "click",
                                  "doubleClick", "rightClick", "mouseWheel"})
                listen(d, rt::String(t), [this, n](Event& e) {
                    if (e.eventPhase != Event::AT_TARGET) return;
                    log += n + "." + e.type.str();
                    // A nonzero delta is appended to the type, as in mouseWheel3.
                    if (auto* m = dynamic_cast<MouseEvent*>(&e); m && m->delta) log += std::to_string(m->delta);
                    log += " ";
                });
        }
    }
};

TEST(StageInput, OverOutRollAndClickSynthesis) {
    VirtualClock clock;
    InputScene s;
    auto& in = s.stage->input();
    in.mouseMove(20, 20);
    EXPECT_EQ(s.log, "stage.rollOver left.rollOver left.mouseOver ");
    s.log.clear();
    // At x 120 only the right box is hit, so left is left behind and right is entered.
    in.mouseMove(120, 20);  // onto the right box, which lies over the left one
    EXPECT_EQ(s.log, "left.mouseOut left.rollOut right.rollOver right.mouseOver ");
    s.log.clear();
    in.mouseButton(InputRouter::Left, true, 120, 20);
    in.mouseButton(InputRouter::Left, false, 120, 20);
    // The second press comes 100 virtual ms after the first and right has doubleClickEnabled, so
    // it also yields a doubleClick.
    clock.ms += 100;
    s.right->doubleClickEnabled = true;
    in.mouseButton(InputRouter::Left, true, 120, 20);
    in.mouseButton(InputRouter::Left, false, 120, 20);
    EXPECT_EQ(s.log,
              "right.mouseDown right.mouseUp right.click right.mouseDown right.mouseUp right.click right.doubleClick ");
    s.log.clear();
    in.mouseButton(InputRouter::Left, true, 120, 20);
    // (20, 180) is 42.4 from the circle's centre, outside radius 40, so the release falls on the
    // stage; press and release on different objects give no click.
    in.mouseButton(InputRouter::Left, false, 20, 180);  // released elsewhere: no click
    EXPECT_EQ(s.log, "right.mouseDown right.mouseOut right.rollOut stage.mouseOver stage.mouseUp ");
    s.log.clear();
    in.mouseButton(InputRouter::Right, true, 20, 180);
    in.mouseButton(InputRouter::Right, false, 20, 180);
    in.mouseWheel(3);
    EXPECT_EQ(s.log, "stage.rightClick stage.mouseWheel3 ");
}

TEST(StageInput, HitTestsFollowTheShapeAndTheFlags) {
    InputScene s;
    EXPECT_EQ(s.stage->hitTarget(50, 150), s.circle.get());
    // (14, 114) lies in the circle's 80 by 80 box but is about 50.9 from its centre.
    EXPECT_EQ(s.stage->hitTarget(14, 114), s.stage.get());  // inside the circle's box, outside the circle
    s.right->mouseEnabled = false;  // clicks pass through to what lies below
    EXPECT_EQ(s.stage->hitTarget(120, 20), s.stage.get());
    EXPECT_EQ(s.stage->hitTarget(70, 20), s.left.get());
    auto child = box("child", 0, 0, 10, 10);
    s.left->addChild(child);
    EXPECT_EQ(s.stage->hitTarget(5, 5), child.get());
    // With mouseChildren off, left takes the hit of its child.
    s.left->mouseChildren = false;
    EXPECT_EQ(s.stage->hitTarget(5, 5), s.left.get());
    // The 20 by 20 scroll rect clips left, so (30, 30) misses it.
    s.left->set_scrollRect(rt::make<Rectangle>(0, 0, 20, 20));
    EXPECT_EQ(s.stage->hitTarget(30, 30), s.stage.get());
    s.left->set_scrollRect(nullptr);
    auto maskShape = rt::make<Shape>();
    maskShape->get_graphics()->beginFill(0, 1);
    maskShape->get_graphics()->drawRect(0, 0, 10, 10);
    s.stage->addChild(maskShape);
    s.left->set_mask(maskShape);
    // With the 10 by 10 mask left is hit only inside the mask, and the mask shape, though on top,
    // is never the target.
    EXPECT_EQ(s.stage->hitTarget(30, 30), s.stage.get());
    EXPECT_EQ(s.stage->hitTarget(5, 5), s.left.get());
    auto area = box("area", 0, 0, 5, 5);
    // The circle is now hit through area's 5 by 5 square alone, so its own centre misses.
    s.circle->hitArea = area;
    s.stage->addChild(area);
    area->set_visible(false);
    EXPECT_EQ(s.stage->hitTarget(50, 150), s.stage.get());
}

TEST(StageInput, KeyboardFocusAndTabOrder) {
    InputScene s;
    auto& in = s.stage->input();
    std::string log;
    for (auto* o : {s.left.get(), s.right.get(), s.circle.get()}) {
        o->tabEnabled = true;
        std::string n = o->get_name().str();
        listen(*o, rt::String("focusIn"), [&log, n](Event&) { log += n + ".in "; });
        listen(*o, rt::String("keyDown"), [&log, n](Event& e) {
            if (e.eventPhase == 2) log += n + ".key ";
        });
    }
    listen(*s.stage, rt::String("keyDown"), [&log](Event& e) {
        if (e.eventPhase == 3) log += "stage.key ";
    });
    // Tab steps through circle (tabIndex 1), right (2), then left, which has none.
    s.circle->tabIndex = 1;
    s.right->tabIndex = 2;
    // Each keyDown goes to the object focused when the key is pressed and bubbles to the stage,
    // and only then does Tab move the focus; so the first Tab logs only circle.in, and the 'a'
    // before it reaches no logged listener.
    in.key(true, 65, 'a', 0);
    in.key(true, 9, 9, 0);
    in.key(true, 9, 9, 0);
    in.key(true, 9, 9, 0);
    // With the first modifier flag set, Tab steps back, from left to right.
    in.key(true, 9, 9, 0, {true, false, false, false});
    EXPECT_EQ(log, "circle.in circle.key stage.key right.in right.key stage.key left.in left.key stage.key right.in ");
    EXPECT_EQ(s.stage->get_focus(), s.right);
    // A press on the circle's centre moves the focus there.
    in.mouseButton(InputRouter::Left, true, 50, 150);
    EXPECT_EQ(s.stage->get_focus(), s.circle);
}

// An input target that records what the router hands it, as an input text field would.
class TypingTarget : public Sprite {
public:
    std::string typed;
    // The router calls these hooks on the focused object, which records text and keys as typed.
    void onTextInput(const rt::String& text) override { typed += text.str(); }
    void onKeyDown(int keyCode, int, bool, bool) override { typed += "<" + std::to_string(keyCode) + ">"; }
};

TEST(StageInput, TextGoesToTheFocusedObjectUnlessPrevented) {
    InputScene s;
    auto field = rt::make<TypingTarget>();
    s.stage->addChild(field);
    auto& in = s.stage->input();
    // With no focus the text is dropped and never appears in typed.
    in.textInput(rt::String("lost"));  // nothing has the focus
    s.stage->set_focus(field);
    in.key(true, 72, 'h', 0);
    in.textInput(rt::String("hi"));
    // A textInput listener that calls preventDefault keeps the text out of onTextInput, so "no" is
    // never recorded.
    auto block = listen(*field, rt::String("textInput"), [](Event& e) { e.preventDefault(); });
    in.textInput(rt::String("no"));
    EXPECT_EQ(field->typed, "<72>hi");
}

TEST(StageInput, DraggingFollowsThePointerWithinBounds) {
    InputScene s;
    auto& in = s.stage->input();
    in.mouseMove(20, 20);
    // Without lockCenter the sprite keeps the pointer's offset, and its position is clamped to the
    // rectangle x 0..30, y 0..10.
    s.left->startDrag(false, rt::make<Rectangle>(0, 0, 30, 10));
    in.mouseMove(25, 24);
    EXPECT_DOUBLE_EQ(s.left->get_x(), 5);
    EXPECT_DOUBLE_EQ(s.left->get_y(), 4);
    // The pointer's move of (100, 100) is clamped to (30, 10).
    in.mouseMove(120, 120);
    EXPECT_DOUBLE_EQ(s.left->get_x(), 30);
    EXPECT_DOUBLE_EQ(s.left->get_y(), 10);
    s.left->stopDrag();
    in.mouseMove(0, 0);
    EXPECT_DOUBLE_EQ(s.left->get_x(), 30);
}

// The router still holds the pointer over the stage and a pressed button when the last Ref to the
// stage goes; the stage is freed anyway and its child loses parent and stage.
TEST(StageInput, AStageUnderThePointerIsStillFreedAndLetsItsChildrenGo) {
    rt::WeakRef<Stage> gone;
    rt::Ref<Sprite> kept = box("kept", 0, 0, 10, 10);
    {
        auto stage = rt::make<Stage>(50, 50);
        stage->addChild(kept);
        stage->input().mouseMove(40, 40);  // over the stage itself
        stage->input().mouseButton(InputRouter::Left, true, 40, 40);
        gone = rt::WeakRef<Stage>(stage);
    }
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(kept->stageOf(), nullptr);
    EXPECT_EQ(kept->parentLink(), nullptr);
}

TEST(StageInput, AMaskInsideWhatItMasksEndsTheHitTest) {
    InputScene s;
    auto inner = box("inner", 0, 0, 20, 20);
    s.left->addChild(inner);
    // Left is both inner's ancestor and its mask, so left is not hit, and inner, masked by it,
    // yields nothing; hitTestPoint on left still tests its own shape.
    inner->set_mask(s.left);  // its own ancestor
    EXPECT_EQ(s.stage->hitTarget(10, 10), s.stage.get());  // a mask is not hit itself
    EXPECT_TRUE(s.left->hitTestPoint(10, 10, true));
    // Clearing the mask breaks the reference cycle so the scene can be freed.
    inner->set_mask(nullptr);  // a mask that contains its object holds it in a cycle
}

TEST(StageInput, ResizeActivateAndDeactivateReachTheirListeners) {
    InputScene s;
    std::string log;
    listen(*s.stage, rt::String("resize"),
           [&](Event&) { log += "resize" + std::to_string(s.stage->get_stageWidth()) + " "; });
    listen(*s.left, rt::String("activate"), [&](Event&) { log += "activate "; });
    listen(*s.right, rt::String("deactivate"), [&](Event&) { log += "deactivate "; });
    // The second call matches the current size, so only one resize is heard.
    s.stage->setSize(300, 200);
    s.stage->setSize(300, 200);  // no change, no event
    // Activate and deactivate reach listeners on the stage's children.
    s.stage->input().activate(true);
    s.stage->input().activate(false);
    EXPECT_EQ(log, "resize300 activate deactivate ");
}

// A 100x50 stage in a 300x100 window, and in a 50x50 one where it overflows.
TEST(StageView, ScaleModesAndAlignmentsFitTheStageIntoTheWindow) {
    struct Case {
        const char* scaleMode;
        const char* align;
        int windowWidth, windowHeight;
        geom::Affine view;
        int stageWidth;
    };
    const Case cases[] = {
        {"showAll", "", 300, 100, {2, 0, 0, 2, 50, 0}, 100},
        {"SHOW_ALL", "TL", 300, 100, {2, 0, 0, 2, 0, 0}, 100},
        {"showAll", "R", 300, 100, {2, 0, 0, 2, 100, 0}, 100},
        {"exactFit", "", 300, 100, {3, 0, 0, 2, 0, 0}, 100},
        {"noBorder", "", 300, 100, {3, 0, 0, 3, 0, -25}, 100},
        {"noBorder", "bottomRight", 300, 100, {3, 0, 0, 3, 0, -50}, 100},
        {"noScale", "", 300, 100, {1, 0, 0, 1, 100, 25}, 300},
        {"noScale", "topLeft", 300, 100, {1, 0, 0, 1, 0, 0}, 300},
        {"showAll", "", 50, 50, {0.5, 0, 0, 0.5, 0, 12}, 100},
        {"noScale", "BR", 50, 50, {1, 0, 0, 1, -50, 0}, 50},
    };
    for (const Case& c : cases) {
        auto stage = rt::make<Stage>(100, 50);
        stage->set_scaleMode(rt::Dynamic(rt::String(c.scaleMode)));
        stage->set_align(rt::Dynamic(rt::String(c.align)));
        stage->setWindowSize(c.windowWidth, c.windowHeight);
        const geom::Affine v = stage->viewMatrix();
        const std::string what = std::string(c.scaleMode) + " " + c.align + " " + std::to_string(c.windowWidth);
        EXPECT_EQ(v.a, c.view.a) << what;
        EXPECT_EQ(v.d, c.view.d) << what;
        EXPECT_EQ(v.tx, c.view.tx) << what;
        EXPECT_EQ(v.ty, c.view.ty) << what;
        EXPECT_EQ(stage->get_stageWidth(), c.stageWidth) << what;
        // Mapping (10, 20) through the view and back must return the same point, so windowToStage
        // inverts viewMatrix.
        const geom::Vec2 back = stage->windowToStage(v.map(10, 20).x, v.map(10, 20).y);
        EXPECT_NEAR(back.x, 10, 1e-9) << what;
        EXPECT_NEAR(back.y, 20, 1e-9) << what;
    }
}

TEST(StageView, TheWindowResizesTheStageOnlyUnderNoScale) {
    auto stage = rt::make<Stage>(100, 50);
    std::string log;
    listen(*stage, rt::String("resize"),
           [&](Event&) { log += "resize" + std::to_string(stage->get_stageWidth()) + " "; });
    stage->setWindowSize(200, 100);  // showAll: scaled, not resized
    // Switching to noScale adopts the current 200-wide window with no resize logged; only the
    // later change to 300 is heard.
    stage->set_scaleMode(rt::Dynamic(rt::String("noScale")));
    EXPECT_EQ(stage->get_stageWidth(), 200);
    stage->setWindowSize(300, 100);
    EXPECT_EQ(log, "resize300 ");
    EXPECT_EQ(stage->get_scaleMode(), "noScale");
    // The short, long, constant-style and reversed two-letter forms all normalize to topLeft.
    for (const char* align : {"TL", "topLeft", "TOP_LEFT", "lt"}) {
        stage->set_align(rt::Dynamic(rt::String(align)));
        EXPECT_EQ(stage->get_align(), "topLeft") << align;
    }
    // An empty Dynamic clears the alignment to the empty string.
    stage->set_align(rt::Dynamic());
    EXPECT_EQ(stage->get_align(), "");
    for (const char* bad : {"middle", "fitAll"}) {
        EXPECT_THROW(stage->set_align(rt::Dynamic(rt::String(bad))), rt::Thrown) << bad;
        EXPECT_THROW(stage->set_scaleMode(rt::Dynamic(rt::String(bad))), rt::Thrown) << bad;
    }
    EXPECT_EQ(stage->get_scaleMode(), "noScale");  // a refused value changes nothing
    EXPECT_EQ(stage->get_align(), "");
}

}  // namespace
}  // namespace nme
