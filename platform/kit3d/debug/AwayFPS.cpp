/*
 * A text readout that refreshes on each enterFrame event. create scales and places the label and
 * adds a listener that calls tick with the timer; tick works out the time since the previous
 * frame, a frames-per-second figure averaged over windows of at least 500 ms, and the face count
 * of the view. The view is held weakly, so the readout shows 0 faces once the view is gone.
 */
#include "kit3d/debug/AwayFPS.hpp"

#include <cstdio>

#include "kit/app/Lib.hpp"
#include "kit/text/TextField.hpp"
#include "kit3d/containers/View3D.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace away3d {

AwayFPS::AwayFPS(View3D* view, double x, double y, int c, double s)
    : Sprite("AwayFPS"), xOffset(x), yOffset(y), color(c), scale(s), view_(view), label_(rt::make<nme::TextField>()) {}

rt::Ref<AwayFPS> AwayFPS::create(View3D* view, double x, double y, int c, double s) {
    auto fps = rt::make<AwayFPS>(view, x, y, c, s);
    fps->label_->set_textColor(c);
    fps->label_->set_autoSize(rt::String("left"));
    // The label gets a quarter of scale, so the default scale of 4 leaves it at its normal size.
    fps->label_->set_scaleX(s / 4);
    fps->label_->set_scaleY(s / 4);
    fps->set_x(x);
    fps->set_y(y);
    fps->addChild(fps->label_.get());
    // The listener captures only a weak reference, so the sprite's own listener does not keep it
    // alive; once the sprite is gone the callback does nothing.
    rt::WeakRef<AwayFPS> self(fps);
    fps->addEventListener(rt::String("enterFrame"), rt::Dynamic(rt::makeFunction(1, [self](rt::Args) -> rt::Dynamic {
                              if (auto me = self.lock()) me->tick(nme::Lib::getTimer());
                              return rt::Dynamic();
                          })));
    return fps;
}

AwayFPS::~AwayFPS() = default;

rt::Ref<View3D> AwayFPS::get_view() const { return view_.lock(); }

void AwayFPS::tick(double now) {
    // The first tick has no earlier time, so ms stays 0 until the second frame.
    if (last_ >= 0) ms_ = now - last_;
    last_ = now;
    if (windowStart_ < 0) windowStart_ = now;
    ++framesInWindow_;
    // fps changes only when a window closes and holds its value in between.
    if (now - windowStart_ >= 500) {
        // e.g. 31 frames counted when 510 ms have passed give 31 * 1000 / 510, about 60.8 fps.
        fps_ = framesInWindow_ * 1000.0 / (now - windowStart_);
        framesInWindow_ = 0;
        windowStart_ = now;
    }
    auto view = view_.lock();
    char text[96];
    // snprintf cuts the text to the 96-byte buffer rather than writing past it.
    std::snprintf(text, sizeof text, "FPS: %.0f\nMS: %.0f\nFaces: %d", fps_, ms_,
                  view ? view->get_renderedFacesCount() : 0);
    label_->set_text(rt::String(text));
}

RT_REGISTER(AwayFPS, "away3d.debug.AwayFPS", [](rt::ClassBuilder<AwayFPS>& b) {
    b.extends<nme::Sprite>()
        .constructor(
            "view: away3d.containers.View3D, xOffset: Float = 10, yOffset: Float = 10, "
            "color: Int = 0, scale: Float = 4",
            [](rt::Args a) -> rt::Dynamic {
                // Arguments are read with lenientArg; color is read as an unsigned 32-bit value
                // and then cast to int.
                return rt::Dynamic(AwayFPS::create(rt::lenientArg<View3D*>(a, 0), rt::lenientArg<double>(a, 1),
                                                   rt::lenientArg<double>(a, 2), int(rt::lenientArg<uint32_t>(a, 3)),
                                                   rt::lenientArg<double>(a, 4)));
            })
        .field<&AwayFPS::xOffset>("xOffset", false)
        .field<&AwayFPS::yOffset>("yOffset", false)
        .field<&AwayFPS::color>("color", false)
        .field<&AwayFPS::scale>("scale", false)
        .property<&AwayFPS::get_fps>("fps")
        .property<&AwayFPS::get_ms>("ms")
        .property<&AwayFPS::get_view>("view")
        .method<&AwayFPS::tick>("tick(nowMs)");
});

}  // namespace away3d
