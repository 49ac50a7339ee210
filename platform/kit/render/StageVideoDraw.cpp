// The stage's video planes, below everything else the stage shows, and the clear beneath them.
#include <algorithm>

#include "kit/render/Renderer.hpp"
#include "kit/render/VideoPlaneDraw.hpp"

namespace nme {

std::function<void(Stage&, std::vector<Renderer::VideoPlane>&)>& Renderer::stageVideoSlot() {
    static std::function<void(Stage&, std::vector<VideoPlane>&)> slot;
    return slot;
}

void Renderer::clearAndDrawStageVideos(Stage& stage, const geom::Affine& view) {
    std::vector<VideoPlane> planes;
    if (auto& slot = stageVideoSlot()) slot(stage, planes);
    std::stable_sort(planes.begin(), planes.end(),
                     [](const VideoPlane& a, const VideoPlane& b) { return a.depth < b.depth; });
    // A plane over the whole target leaves no stage colour to show. The stencil waits for the
    // frame's first clip: most frames have none, and its clear (with depth, which shares its
    // words) costs a software driver a write of every word.
    if (std::none_of(planes.begin(), planes.end(), [&](const VideoPlane& p) {
            return VideoPlaneDraw::covers(p, view, target_.width, target_.height);
        }))
        glClear(GL_COLOR_BUFFER_BIT);
    target_.stencilStale = true;
    if (planes.empty() && !videoPlanes_) return;
    batch_.flush();
    if (!videoPlanes_) videoPlanes_ = std::make_shared<VideoPlaneDraw>();
    videoPlanes_->beginFrame();
    for (const VideoPlane& p : planes) {
        videoPlanes_->draw(p, view, target_.framebuffer, target_.width, target_.height);
        ++batch_.drawCalls;
        ++batch_.quads;
    }
}

}  // namespace nme
