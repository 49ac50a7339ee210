#pragma once
// nme.media.Video: a display object showing the pictures of a NetStream, scaled to its own
// size, and drawn, transformed, clipped, masked and blended like any other content. No camera
// is offered on this player, so attachCamera shows nothing.
#include "kit/display/DisplayContent.hpp"
#include "kit/display/DisplayObject.hpp"

namespace nme {

class NetStream;
namespace video {
struct VideoFrame;
}

class Video : public DisplayObject {
    RT_CLASS(Video)
public:
    explicit Video(double width = 320, double height = 240);
    ~Video() override;

    bool smoothing = false;
    int deblocking = 0;
    int get_videoWidth() const;
    int get_videoHeight() const;

    void attachNetStream(const rt::Ref<NetStream>& stream);
    void attachCamera(const rt::Dynamic& camera) { (void)camera; }
    // Shows nothing until the stream's next picture.
    void clear();

    uint64_t contentVersion() override;
    geom::Box contentBounds() override { return {0, 0, width_, height_}; }
    bool contentHitTest(double x, double y) override { return contentBounds().contains(x, y); }
    const ContentImage* contentImage(double sx, double sy) override;

private:
    const video::VideoFrame* shown() const;
    double width_, height_;
    rt::Ref<NetStream> stream_;
    uint64_t clearedAt_ = ~uint64_t(0);  // the stream's picture version when cleared
    ContentImage image_;
    Surface surface_;  // the picture shown, as the renderer takes content
    const NetStream* surfaceOf_ = nullptr;
    uint64_t surfaceVersion_ = 0;
};

}  // namespace nme
