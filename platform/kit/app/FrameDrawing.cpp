// Which frames the loop draws: none before the stage shows anything (so the GPU starts only
// then), and none that would show the picture already on screen, so a still stage costs next
// to nothing.
#include "kit/app/MainLoop.hpp"
#include "kit/render/StageSignature.hpp"

namespace nme {

bool MainLoop::drawFrame() {
    Renderer* renderer = Renderer::running();
    if (!renderer && !stageShowsAnything(stage_)) return false;
    const int width = stage_.windowWidth(), height = stage_.windowHeight();
    const geom::Affine view = stage_.viewMatrix();
    const uint64_t signature = stageSignature(stage_, width, height, view);
    if (renderer && signature == shownSignature_ && !redrawAsked_) return false;
    if (!renderer) renderer = Renderer::current();
    if (!renderer) return false;
    renderer->renderStage(stage_, width, height, window_.framebuffer(), view);
    shownSignature_ = signature;
    redrawAsked_ = false;
    return true;
}

}  // namespace nme
