// The stage's video planes, below everything else the stage shows.
#include <algorithm>

#include "kit/render/Renderer.hpp"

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
    std::stable_sort(planes.begin(), planes.end(),
                     [](const VideoPlane& a, const VideoPlane& b) { return a.depth < b.depth; });
    for (const VideoPlane& p : planes) {
        if (!p.image.surface || p.image.surface->empty() || p.viewPort.isEmpty()) continue;
        const TextureSlot t = slotOf(p.image);
        // The part of the picture the zoom leaves in the view port, placed by the pan.
        auto window = [](float a, float b, double zoom, double pan, float& from, float& to) {
            const double shown = 1 / std::max(zoom, 1.0);
            const double start = (1 - shown) * (std::clamp(pan, -1.0, 1.0) + 1) / 2;
            from = float(a + (b - a) * start);
            to = float(a + (b - a) * (start + shown));
        };
        float u0, u1, v0, v1;
        window(t.u0, t.u1, p.zoomX, p.panX, u0, u1);
        window(t.v0, t.v1, p.zoomY, p.panY, v0, v1);
        const geom::Box& r = p.viewPort;
        const Quad quad{
            {view.map(r.x, r.y), view.map(r.right(), r.y), view.map(r.right(), r.bottom()), view.map(r.x, r.bottom())},
            u0,
            v0,
            u1,
            v1};
        batch_.add(t.texture, BlendState::Normal, quad, geom::ColorXform{});
    }
    batch_.flush();
}

}  // namespace nme
