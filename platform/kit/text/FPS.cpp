/*
 * Builds an FPS text field whose enterFrame listener passes the current time to frame(). frame()
 * keeps one timestamp per frame inside a one-second window and rewrites the text only when the
 * count changes.
 */
#include "kit/text/FPS.hpp"

#include "kit/utils/PollTimer.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

FPS::FPS(double x, double y, int color) {
    set_x(x);
    set_y(y);
    set_textColor(color);
    set_selectable(false);
    mouseEnabled = false;
    set_text(rt::String("FPS: "));
    // The listener holds only a weak reference to the field. Once the field is gone, the listener
    // does nothing.
    rt::WeakRef<FPS> weak(this);
    addEventListener(rt::String("enterFrame"), rt::Dynamic(rt::makeFunction(1, [weak](rt::Args) -> rt::Dynamic {
                         if (auto self = weak.lock()) self->frame(PollTimer::now());
                         return rt::Dynamic();
                     })));
}

void FPS::frame(double nowMs) {
    frames_.push_back(nowMs);
    while (!frames_.empty() && frames_.front() <= nowMs - 1000) frames_.pop_front();
    // shown_ starts at -1, so the first frame always writes the count.
    if (framesPerSecond() == shown_) return;
    shown_ = framesPerSecond();
    set_text(rt::String("FPS: " + std::to_string(shown_)));
}

RT_REGISTER(FPS, "nme.display.FPS", [](rt::ClassBuilder<FPS>& b) {
    b.extends<TextField>().constructor("x: Float = 10, y: Float = 10, color: Int = 0", [](rt::Args a) -> rt::Dynamic {
        const rt::Dynamic& x = rt::arg(a, 0);
        const rt::Dynamic& y = rt::arg(a, 1);
        const rt::Dynamic& color = rt::arg(a, 2);
        return rt::Dynamic(rt::make<FPS>(x.isNull() ? 10 : x.asFloat(), y.isNull() ? 10 : y.asFloat(),
                                         color.isNull() ? 0 : color.asInt()));
    });
});

}  // namespace nme
