/*
 * Draws a stream's current picture as display content. shown() gives nothing when the stream is
 * missing, has no picture, has an empty one, or still has the version clear() recorded.
 * contentImage copies the picture into a surface once per picture version and scales it to the
 * object's width and height.
 */
#include "kit/video/Video.hpp"

#include "kit/video/NetStream.hpp"
#include "runtime/core/ArgPolicy.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

Video::Video(double width, double height) : DisplayObject("Video"), width_(width), height_(height) {}

Video::~Video() = default;

void Video::attachNetStream(const rt::Ref<NetStream>& stream) {
    stream_ = stream;
    // Resets any earlier clear, so the new stream's pictures show at once.
    clearedAt_ = ~uint64_t(0);
}

// Hides the picture until pictureVersion() moves past the version recorded here.
void Video::clear() { clearedAt_ = stream_ ? stream_->pictureVersion() : 0; }

const video::VideoFrame* Video::shown() const {
    if (!stream_ || stream_->pictureVersion() == clearedAt_ || !stream_->picture()) return nullptr;
    const video::VideoFrame* picture = stream_->picture();
    return picture->empty() ? nullptr : picture;
}

int Video::get_videoWidth() const { return stream_ && stream_->picture() ? stream_->picture()->width : 0; }

int Video::get_videoHeight() const { return stream_ && stream_->picture() ? stream_->picture()->height : 0; }

uint64_t Video::contentVersion() {
    if (!shown()) return 0;
    // The version is shifted left to hold the smoothing flag in its low bit, and the stream's
    // address is mixed in. A new picture, a smoothing change or another stream therefore changes
    // the value; 0 means nothing is shown.
    return (stream_->pictureVersion() << 1 | uint64_t(smoothing)) ^
           uint64_t(reinterpret_cast<uintptr_t>(stream_.get())) * 0x9e3779b97f4a7c15ull;
}

const ContentImage* Video::contentImage(double, double) {
    const video::VideoFrame* picture = shown();
    if (!picture || width_ <= 0 || height_ <= 0) return nullptr;
    // Converted once a picture, and only for a Video drawn: stage planes take the stream's own.
    const uint64_t version = stream_->pictureVersion();
    if (surface_.empty() || surfaceOf_ != stream_.get() || surfaceVersion_ != version) {
        picture->copyTo(surface_);
        surfaceOf_ = stream_.get();
        surfaceVersion_ = version;
    }
    image_.surface = &surface_;
    // For example, a 640x360 picture in a 320x240 Video gives scales of 2 and 1.5.
    image_.scaleX = surface_.width / width_;
    image_.scaleY = surface_.height / height_;
    image_.version = version;
    image_.key = this;
    image_.smoothing = smoothing;
    return &image_;
}

RT_REGISTER(Video, "nme.media.Video", [](rt::ClassBuilder<Video>& b) {
    b.extends<DisplayObject>()
        .constructor(
            "width: Float = 320, height: Float = 240",
            [](rt::Args a) -> rt::Dynamic { return rt::Dynamic(rt::make<Video>(numberArg(a, 0), numberArg(a, 1))); })
        .field<&Video::smoothing>("smoothing")
        .field<&Video::deblocking>("deblocking")
        .property<&Video::get_videoWidth>("videoWidth")
        .property<&Video::get_videoHeight>("videoHeight")
        .method<&Video::attachNetStream>("attachNetStream(stream)")
        .method<&Video::attachCamera>("attachCamera(camera)")
        .method<&Video::clear>("clear");
});

}  // namespace nme
