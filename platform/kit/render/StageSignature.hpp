#pragma once
// What a frame of the stage would show, for the main loop: whether it shows anything at all
// (the GPU starts with the first frame that does), and a digest of everything that decides its
// pixels, so a frame like the one on screen is not drawn again.
#include <cstdint>

#include "kit/display/Stage.hpp"

namespace nme {

// A visible object with content, or a GPU layer with a picture.
bool stageShowsAnything(Stage& stage);

// The display list (transforms, colours, blend modes, filters, masks, content versions), the
// stage's colour, the target's size and view, and the pictures of the GPU layers. With filters
// on the stage it differs every time (their parameters change in place).
uint64_t stageSignature(Stage& stage, int width, int height, const geom::Affine& view);

}  // namespace nme
