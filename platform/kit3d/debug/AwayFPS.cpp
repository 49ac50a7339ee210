#include "kit3d/debug/AwayFPS.hpp"

#include <cstdio>

#include "kit/app/Lib.hpp"
#include "kit/text/TextField.hpp"
#include "kit3d/containers/View3D.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace away3d {

AwayFPS::AwayFPS(View3D* view, double x, double y, int c, double s)
    : Sprite("AwayFPS"), xOffset(x), yOffset(y), color(c), scale(s), view_(view), label_(rt::make<nme::TextField>()) {
    label_->set_textColor(color);
    label_->set_autoSize(rt::String("left"));
    label_->set_scaleX(scale / 4);
    label_->set_scaleY(scale / 4);
    set_x(xOffset);
    set_y(yOffset);
    addChild(label_.get());
    rt::WeakRef<AwayFPS> self(this);
    addEventListener(rt::String("enterFrame"), rt::Dynamic(rt::makeFunction(1, [self](rt::Args) -> rt::Dynamic {
        if (auto me = self.lock()) me->tick(nme::Lib::getTimer());
        return rt::Dynamic();
    })));
}

AwayFPS::~AwayFPS() = default;

rt::Ref<View3D> AwayFPS::get_view() const { return view_.lock(); }

void AwayFPS::tick(double now) {
    if (last_ >= 0) ms_ = now - last_;
    last_ = now;
    if (windowStart_ < 0) windowStart_ = now;
    ++framesInWindow_;
    if (now - windowStart_ >= 500) {
        fps_ = framesInWindow_ * 1000.0 / (now - windowStart_);
        framesInWindow_ = 0;
        windowStart_ = now;
    }
    auto view = view_.lock();
    char text[96];
    std::snprintf(text, sizeof text, "FPS: %.0f\nMS: %.0f\nFaces: %d", fps_, ms_, view ? view->get_renderedFacesCount() : 0);
    label_->set_text(rt::String(text));
}

RT_REGISTER(AwayFPS, "away3d.debug.AwayFPS", [](rt::ClassBuilder<AwayFPS>& b) {
    b.extends<nme::Sprite>()
        .constructor<View3D*, double, double, int, double>(rt::defaults(10.0, 10.0, 0, 4.0))
        .field<&AwayFPS::xOffset>("xOffset", false)
        .field<&AwayFPS::yOffset>("yOffset", false)
        .field<&AwayFPS::color>("color", false)
        .field<&AwayFPS::scale>("scale", false)
        .property<&AwayFPS::get_fps>("fps")
        .property<&AwayFPS::get_ms>("ms")
        .property<&AwayFPS::get_view>("view")
        .method<&AwayFPS::tick>("tick");
});

}  // namespace away3d
