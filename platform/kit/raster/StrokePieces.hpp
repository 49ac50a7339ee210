#pragma once
// Long strokes in pieces: Cairo's stroker holds the whole outline of a path at once (several
// hundred bytes a step), so a path of many steps is stroked a piece at a time. Pieces meet in
// the middle of a straight step at least `minSplitLength` long, where their ends lie inside each
// other's stroke whatever the caps, and overlap there by `overlap` each way, so no seam shows
// where they are laid over each other; a closed subpath that was split ends with its first step
// drawn again up to that step's middle, so the join at its start is still made.
#include <cstddef>
#include <functional>

#include "kit/raster/PathData.hpp"

namespace nme {

// Calls `piece` once per piece, in order: the whole path when it has at most `maxSteps` steps.
void strokePieces(const PathView& path, size_t maxSteps, double minSplitLength, double overlap,
                  const std::function<void(const PathView&)>& piece);

}  // namespace nme
