/*
 * Holds a stage video plane's view port, pan and zoom, each cleaned on set. Each time the main
 * loop reads the stage's planes, it builds a Renderer::VideoPlane from the attached stream's
 * current picture. A static initialiser installs two things: the maker that gives each stage its
 * StageVideo, and the renderer slot that gathers the planes and counts each read for framesSeen.
 * The renderState event is posted to the main thread. It is sent when a stream that already has a
 * picture is attached, when the view port changes under a stream, and on the first picture plane()
 * shows after an attach.
 */
#include "kit/video/StageVideo.hpp"

#include <cmath>

#include "kit/display/Stage.hpp"
#include "kit/display/StageVideoMaker.hpp"
#include "kit/events/StageVideoEvent.hpp"
#include "kit/video/NetStream.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/thread/MainThread.hpp"

namespace nme {

namespace {

// Non-finite script values (NaN, infinity) become the fallback, so boxes and factors stay finite.
double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// Touched only on the main thread, by the renderer slot below, so it takes no lock.
uint64_t planesRead = 0;  // main thread

}  // namespace

rt::Ref<Rectangle> StageVideo::get_viewPort() const { return rt::make<Rectangle>(viewPort_); }

void StageVideo::set_viewPort(const rt::Ref<Rectangle>& viewPort) {
    // A null rectangle empties the view port, which makes plane() return false.
    viewPort_ = viewPort ? geom::Box{finiteOr(viewPort->x, 0), finiteOr(viewPort->y, 0), finiteOr(viewPort->width, 0),
                                     finiteOr(viewPort->height, 0)}
                         : geom::Box{};
    if (stream_) renderState();
}

rt::Ref<Point> StageVideo::get_pan() const { return rt::make<Point>(pan_); }

void StageVideo::set_pan(const rt::Ref<Point>& pan) {
    // Each axis is clamped to -1..1, so x 3 becomes 1 and NaN becomes 0; a null point resets both
    // to 0.
    pan_ = pan ? geom::Vec2{std::clamp(finiteOr(pan->x, 0), -1.0, 1.0), std::clamp(finiteOr(pan->y, 0), -1.0, 1.0)}
               : geom::Vec2{0, 0};
}

rt::Ref<Point> StageVideo::get_zoom() const { return rt::make<Point>(zoom_); }

void StageVideo::set_zoom(const rt::Ref<Point>& zoom) {
    // Each axis is at least 1, so 0.5 becomes 1; a null point resets both to 1.
    zoom_ =
        zoom ? geom::Vec2{std::max(1.0, finiteOr(zoom->x, 1)), std::max(1.0, finiteOr(zoom->y, 1))} : geom::Vec2{1, 1};
}

int StageVideo::get_videoWidth() const { return stream_ && stream_->picture() ? stream_->picture()->width : 0; }

int StageVideo::get_videoHeight() const { return stream_ && stream_->picture() ? stream_->picture()->height : 0; }

rt::Ref<rt::Array> StageVideo::get_colorSpaces() const {
    auto spaces = rt::make<rt::Array>();
    spaces->push(rt::Dynamic(rt::String("BT.601")));
    return spaces;
}

void StageVideo::attachNetStream(const rt::Ref<NetStream>& stream) {
    stream_ = stream;
    // A fresh attach announces again, here if a picture is already there, else on the first
    // picture in plane().
    announced_ = false;
    if (stream_ && stream_->picture()) renderState();
}

void StageVideo::nmeDestroy() {
    stream_ = nullptr;
    viewPort_ = {};
    pan_ = {0, 0};
    zoom_ = {1, 1};
    depth = 0;
    announced_ = false;
}

// Pictures are converted on the CPU and drawn by the GPU: "software" in the family's terms.
void StageVideo::renderState() {
    announced_ = true;
    // The reference keeps the plane alive until the posted call runs.
    rt::Ref<StageVideo> self(this);
    // Posted rather than dispatched here because plane() calls this from inside the renderer's
    // read of the planes.
    rt::MainThread::post([self] {
        self->dispatchEvent(rt::make<StageVideoEvent>(rt::String("renderState"), false, false, rt::String("software")));
    });
}

bool StageVideo::plane(Renderer::VideoPlane& out) {
    const video::VideoFrame* picture = stream_ ? stream_->picture() : nullptr;
    if (!picture || picture->empty()) return false;
    // The stream's first picture starts the plane's rendering.
    if (!announced_) renderState();
    out.pixels = picture->pixels.data();
    out.width = picture->width;
    out.height = picture->height;
    out.version = stream_->pictureVersion();
    out.key = this;
    // Shown at its own size, a picture needs no filtering (the software driver's costs most).
    out.smoothing = viewPort_.width != picture->width || viewPort_.height != picture->height;
    out.viewPort = viewPort_;
    out.depth = depth;
    out.panX = pan_.x;
    out.panY = pan_.y;
    out.zoomX = zoom_.x;
    out.zoomY = zoom_.y;
    // An empty view port still fills `out` but returns false, so the slot leaves the plane out.
    return !viewPort_.isEmpty();
}

uint64_t StageVideo::framesSeen() { return planesRead; }

namespace {

// Every stage offers one plane; the renderer asks the stage's planes what they show.
[[maybe_unused]] const bool filled = [] {
    stageVideoMaker() = [](rt::Array& videos) { videos.push(rt::Dynamic(rt::make<StageVideo>())); };
    Renderer::stageVideoSlot() = [](Stage& stage, std::vector<Renderer::VideoPlane>& planes) {
        // Counted before the null check, so framesSeen advances even for a stage with no planes.
        ++planesRead;
        if (!stage.stageVideos) return;
        for (const rt::Dynamic& item : stage.stageVideos->items())
            if (auto* video = item.as<StageVideo>()) {
                Renderer::VideoPlane p;
                if (video->plane(p)) planes.push_back(p);
            }
    };
    return true;
}();

}  // namespace

// A plane of the stage, drawn by the main loop: scripts use it on the main thread only.
RT_REGISTER(StageVideo, "nme.media.StageVideo", [](rt::ClassBuilder<StageVideo>& b) {
    b.extends<EventDispatcher>()
        .threadUse(rt::ThreadUse::MainThread)
        .field<&StageVideo::depth>("depth")
        .property<&StageVideo::get_viewPort, &StageVideo::set_viewPort>("viewPort")
        .property<&StageVideo::get_pan, &StageVideo::set_pan>("pan")
        .property<&StageVideo::get_zoom, &StageVideo::set_zoom>("zoom")
        .property<&StageVideo::get_videoWidth>("videoWidth")
        .property<&StageVideo::get_videoHeight>("videoHeight")
        .property<&StageVideo::get_colorSpaces>("colorSpaces")
        .method<&StageVideo::attachNetStream>("attachNetStream(netStream)")
        .method<&StageVideo::nmeDestroy>("nmeDestroy");
});

}  // namespace nme
