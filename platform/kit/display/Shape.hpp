/*
 * Shape keeps one GraphicsContent and answers every content query of its display object (version,
 * bounds, hit test, image, tiles) by forwarding to it.
 */
#pragma once
// A display object that shows vector graphics and takes no input.
#include "kit/display/DisplayObject.hpp"
#include "kit/display/GraphicsContent.hpp"

namespace nme {

class Shape : public DisplayObject {
    RT_CLASS(Shape)
public:
    Shape() : DisplayObject("Shape") {}

    // The Ref wraps the Graphics that lives inside content_, so drawing through it changes this
    // shape's own content.
    rt::Ref<Graphics> get_graphics() { return rt::Ref<Graphics>(&content_.graphics()); }

    uint64_t contentVersion() override { return content_.version(); }
    geom::Box contentBounds() override { return content_.bounds(); }
    bool contentHitTest(double x, double y) override { return content_.hitTest(x, y); }
    const ContentImage* contentImage(double sx, double sy) override { return content_.image(sx, sy); }
    GraphicsContent* tiledContent() override { return content_.hasTiles() ? &content_ : nullptr; }

private:
    GraphicsContent content_;
};

}  // namespace nme
