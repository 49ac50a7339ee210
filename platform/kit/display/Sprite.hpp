/*
 * Sprite adds its own GraphicsContent to a container and forwards the content queries to it, as
 * Shape does; MovieClip is a Sprite whose frame counters stay at 1 and whose frame controls do
 * nothing.
 */
#pragma once
// A container with its own vector graphics, a hit area, button behaviour and dragging.
#include "kit/display/DisplayObjectContainer.hpp"
#include "kit/display/GraphicsContent.hpp"

namespace nme {

class Sprite : public DisplayObjectContainer {
    RT_CLASS(Sprite)
public:
    explicit Sprite(const char* typeName = "Sprite") : DisplayObjectContainer(typeName) {}

    bool buttonMode = false;
    bool useHandCursor = true;
    // Another sprite here takes over hit testing: its shape stands in for this sprite's shape and
    // children, while null or the sprite itself keeps the ordinary search.
    rt::Ref<Sprite> hitArea;

    rt::Ref<Graphics> get_graphics() { return rt::Ref<Graphics>(&content_.graphics()); }
    void startDrag(bool lockCenter, const rt::Ref<Rectangle>& bounds);
    void stopDrag();
    rt::Ref<DisplayObject> get_dropTarget();

    uint64_t contentVersion() override { return content_.version(); }
    geom::Box contentBounds() override { return content_.bounds(); }
    bool contentHitTest(double x, double y) override { return content_.hitTest(x, y); }
    const ContentImage* contentImage(double sx, double sy) override { return content_.image(sx, sy); }
    GraphicsContent* tiledContent() override { return content_.hasTiles() ? &content_ : nullptr; }
    DisplayObject* findTarget(double x, double y) override;
    // Must agree with the condition at the top of findTarget.
    bool picksAmongChildren() const override { return !hitArea || hitArea.get() == this; }
    // Button mode alone is enough to make the sprite reachable by tab.
    bool takesTabFocus() const override { return tabEnabled || buttonMode; }

private:
    GraphicsContent content_;
};

// The application's root container is a single-frame clip.
class MovieClip : public Sprite {
    RT_CLASS(MovieClip)
public:
    MovieClip() : Sprite("MovieClip") {}
    int currentFrame = 1;
    int totalFrames = 1;
    int framesLoaded = 1;
    bool enabled = true;
    void play() {}
    void stop() {}
    void gotoAndPlay(const rt::Dynamic&) {}
    void gotoAndStop(const rt::Dynamic&) {}
    void nextFrame() {}
    void prevFrame() {}
};

}  // namespace nme
