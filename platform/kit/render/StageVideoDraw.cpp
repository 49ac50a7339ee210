// The stage's video planes, below everything else the stage shows.
#include <algorithm>

#include "kit/render/Renderer.hpp"
#include "kit/render/VideoPlaneDraw.hpp"

namespace nme {

std::function<void(Stage&, std::vector<Renderer::VideoPlane>&)>& Renderer::stageVideoSlot() {
    static std::function<void(Stage&, std::vector<VideoPlane>&)> slot;
    return slot;
}

void Renderer::drawStageVideos(Stage& stage, const geom::Affine& view) {
    auto& slot = stageVideoSlot();
    if (!slot) return;
    std::vector<VideoPlane> planes;
    slot(stage, planes);
    if (planes.empty() && !videoPlanes_) return;
    std::stable_sort(planes.begin(), planes.end(),
                     [](const VideoPlane& a, const VideoPlane& b) { return a.depth < b.depth; });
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
