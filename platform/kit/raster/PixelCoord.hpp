#pragma once
// Script coordinates as pixel positions.

namespace nme {

// The pixel a coordinate falls in (floored), held within +-1e9 as PixelRect::from holds
// rectangles, so that sums of coordinates and sizes stay far inside 32 bits.
int pixelCoord(double v);

}  // namespace nme
