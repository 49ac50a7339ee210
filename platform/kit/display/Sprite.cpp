/*
 * Implements Sprite's hit testing through a hit area, dragging and drop targets by way of the
 * stage and its input router, and registers Sprite and MovieClip with the runtime. Dragging and
 * drop targets need the sprite to be on a stage; off the stage they do nothing or give null.
 */
#include "kit/display/Sprite.hpp"

#include "kit/display/InputRouter.hpp"
#include "kit/display/Stage.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

DisplayObject* Sprite::findTarget(double x, double y) {
    // With no hit area, or a hit area set to the sprite itself, the ordinary container search over
    // its own shape and children applies.
    if (!hitArea || hitArea.get() == this) return DisplayObjectContainer::findTarget(x, y);
    // The hit area's shape stands for this sprite's own shape and children.
    if (!mouseEnabled) return nullptr;
    // The point goes out through this sprite's concatenated matrix and back in through the inverse
    // of the hit area's, so the hit area tests it in its own space; a hit yields this sprite,
    // never one of its children.
    geom::Vec2 g = concatenatedMatrix().map(x, y);
    geom::Vec2 l = hitArea->concatenatedMatrix().inverse().map(g.x, g.y);
    return hitArea->hitsShape(l.x, l.y) ? this : nullptr;
}

void Sprite::startDrag(bool lockCenter, const rt::Ref<Rectangle>& bounds) {
    if (Stage* s = stageOf()) {
        std::optional<geom::Box> box;
        // A null bounds rectangle passes no box to the router; otherwise its four values are
        // copied into one.
        if (bounds) box = geom::Box{bounds->x, bounds->y, bounds->width, bounds->height};
        s->input().startDrag(this, lockCenter, box);
    }
}

void Sprite::stopDrag() {
    if (Stage* s = stageOf()) s->input().stopDrag(this);
}

rt::Ref<DisplayObject> Sprite::get_dropTarget() {
    Stage* s = stageOf();
    if (!s) return nullptr;
    // What lies under the pointer besides this sprite.
    bool wasVisible = get_visible();
    // Hiding the sprite makes the hit test at the current pointer position look past it; its
    // previous visibility is put back afterwards.
    set_visible(false);
    rt::Ref<DisplayObject> under(s->hitTarget(s->mouseStageX(), s->mouseStageY()));
    set_visible(wasVisible);
    // When only the stage is hit, there is no drop target.
    return under.get() == s ? nullptr : under;
}

RT_REGISTER(Sprite, "nme.display.Sprite", [](rt::ClassBuilder<Sprite>& b) {
    b.extends<DisplayObjectContainer>()
        .constructor<>()
        .property<&Sprite::get_graphics>("graphics")
        .field<&Sprite::buttonMode>("buttonMode")
        .field<&Sprite::useHandCursor>("useHandCursor")
        .field<&Sprite::hitArea>("hitArea", rt::nullable)
        .property<&Sprite::get_dropTarget>("dropTarget")
        .method("startDrag(lockCenter: Bool = false, bounds: nme.geom.Rectangle = nil)", 2,
                [](Sprite& s, rt::Args a) -> rt::Dynamic {
                    s.startDrag(rt::memberArg<bool>(a, 0), rt::memberArg<rt::Ref<Rectangle>>(a, 1));
                    return rt::Dynamic();
                })
        .method<&Sprite::stopDrag>("stopDrag");
});

RT_REGISTER(MovieClip, "nme.display.MovieClip", [](rt::ClassBuilder<MovieClip>& b) {
    b.extends<Sprite>()
        .constructor<>()
        .field<&MovieClip::currentFrame>("currentFrame", false)
        .field<&MovieClip::totalFrames>("totalFrames", false)
        .field<&MovieClip::framesLoaded>("framesLoaded", false)
        .field<&MovieClip::enabled>("enabled")
        .method<&MovieClip::play>("play")
        .method<&MovieClip::stop>("stop")
        .method<&MovieClip::gotoAndPlay>("gotoAndPlay(frame)")
        .method<&MovieClip::gotoAndStop>("gotoAndStop(frame)")
        .method<&MovieClip::nextFrame>("nextFrame")
        .method<&MovieClip::prevFrame>("prevFrame");
});

}  // namespace nme
