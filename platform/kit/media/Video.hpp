#pragma once
// nme.media.Video: a display object that would show a NetStream or a Camera. Playing video is
// not supported on this player (NetStream.play says so), so it shows nothing; it still takes
// its place and size on the display list.
#include "kit/display/DisplayObject.hpp"

namespace nme {

class NetStream;

class Video : public DisplayObject {
    RT_CLASS(Video)
public:
    explicit Video(double width = 320, double height = 240);

    bool smoothing = false;
    int deblocking = 0;
    int get_videoWidth() const { return 0; }
    int get_videoHeight() const { return 0; }

    void attachNetStream(const rt::Ref<NetStream>& stream) { stream_ = stream; }
    void attachCamera(const rt::Dynamic& camera) { (void)camera; }
    void clear() {}

    geom::Box contentBounds() override { return {0, 0, width_, height_}; }
    bool contentHitTest(double x, double y) override { return contentBounds().contains(x, y); }

private:
    double width_, height_;
    rt::Ref<NetStream> stream_;
};

}  // namespace nme
