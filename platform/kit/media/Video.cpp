/*
 * Registers Video as a display object with a fixed box. It hit-tests inside that box, reports a
 * video size of 0 by 0, and stores an attached stream without reading it.
 */
#include "kit/media/Video.hpp"

#include "kit/geom/ArgDefaults.hpp"
#include "kit/net/NetStream.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

Video::Video(double width, double height) : DisplayObject("Video"), width_(width), height_(height) {}

RT_REGISTER(Video, "nme.media.Video", [](rt::ClassBuilder<Video>& b) {
    b.extends<DisplayObject>()
     .constructor("width: Float = 320, height: Float = 240", [](rt::Args a) -> rt::Dynamic {
         // The fallbacks here repeat the signature's defaults, so a script calling new Video()
         // gets a 320 by 240 box.
         return rt::Dynamic(rt::make<Video>(numberArg(a, 0, 320), numberArg(a, 1, 240)));
     })
     .field<&Video::smoothing>("smoothing")
     .field<&Video::deblocking>("deblocking")
     .property<&Video::get_videoWidth>("videoWidth")
     .property<&Video::get_videoHeight>("videoHeight")
     .method<&Video::attachNetStream>("attachNetStream(stream)")
     .method<&Video::attachCamera>("attachCamera(camera)")
     .method<&Video::clear>("clear");
});

}  // namespace nme
