#pragma once
// "nme.display.FPS": a text field that shows how many frames the stage drew in the last second,
// "FPS: 60", updated on every frame while it is on the stage.
#include <deque>

#include "kit/text/TextField.hpp"

namespace nme {

class FPS : public TextField {
    RT_CLASS(FPS)
public:
    explicit FPS(double x = 10, double y = 10, int color = 0x000000);

    // Counts one frame at `nowMs` and shows the frames of the second before it.
    void frame(double nowMs);
    int framesPerSecond() const { return int(frames_.size()); }

private:
    std::deque<double> frames_;
    int shown_ = -1;
};

}  // namespace nme
