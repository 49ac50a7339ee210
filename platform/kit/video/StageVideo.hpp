#pragma once
// nme.media.StageVideo: a video plane of the stage. It shows the pictures of the NetStream
// attached to it in its view port, below the GPU layers and the display list, in depth order;
// zoom enlarges the picture within the view port and pan chooses the part shown. It tells its
// listeners how it renders ("renderState") when a stream starts in it and when it changes.
#include "kit/events/EventDispatcher.hpp"
#include "kit/geom/Point.hpp"
#include "kit/geom/Rectangle.hpp"
#include "kit/render/Renderer.hpp"

namespace nme {

class NetStream;

class StageVideo : public EventDispatcher {
    RT_CLASS(StageVideo)
public:
    StageVideo() = default;

    int depth = 0;

    rt::Ref<Rectangle> get_viewPort() const;
    void set_viewPort(const rt::Ref<Rectangle>& viewPort);
    rt::Ref<Point> get_pan() const;
    void set_pan(const rt::Ref<Point>& pan);
    rt::Ref<Point> get_zoom() const;
    void set_zoom(const rt::Ref<Point>& zoom);
    int get_videoWidth() const;
    int get_videoHeight() const;
    rt::Ref<rt::Array> get_colorSpaces() const;

    void attachNetStream(const rt::Ref<NetStream>& stream);
    // The end of a run: the stream is released and the plane is as new for the next run.
    void nmeDestroy();

    // ---- kit internals ----
    // The plane as the renderer draws it; false when it shows nothing.
    bool plane(Renderer::VideoPlane& out);
    // How often the main loop has read the stage's planes: at least once a frame, drawn or not,
    // as it decides whether to draw. A picture taken before it moved on has been on screen.
    static uint64_t framesSeen();

private:
    void renderState();
    geom::Box viewPort_;
    geom::Vec2 pan_{0, 0}, zoom_{1, 1};
    rt::Ref<NetStream> stream_;
    bool announced_ = false;
};

}  // namespace nme
