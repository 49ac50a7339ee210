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
    // Depth goes with the stencil: they share each word, and a clear of both writes the words
    // without reading them first. A plane over the whole target leaves no stage colour to show.
    GLbitfield clear = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    if (std::none_of(planes.begin(), planes.end(), [&](const VideoPlane& p) {
            return VideoPlaneDraw::covers(p, view, target_.width, target_.height);
        }))
        clear |= GL_COLOR_BUFFER_BIT;
    glClear(clear);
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
