#pragma once
// Draws display content straight into a bitmap with Cairo: the same rasterisation the display
// list shows, without a GPU context, so documents render to bitmaps anywhere (tests, tools,
// pattern bitmaps) and a bitmap never waits for a frame.
#include "kit/display/BitmapData.hpp"
#include "kit/display/DisplayObject.hpp"
#include "kit/display/Graphics.hpp"

namespace kestrin::svg::render {

// The vector commands of `graphics`, mapped into the bitmap by `matrix`.
void drawGraphics(nme::BitmapData& target, const nme::Graphics& graphics, const nme::geom::Affine& matrix);
// The same into bare pixels.
void drawGraphics(nme::Surface& target, const nme::Graphics& graphics, const nme::geom::Affine& matrix);

// The object's own content (text of a TextField, graphics of a Shape; not its children), rasterised
// at the matrix's scale and placed by the matrix.
void drawContent(nme::BitmapData& target, nme::DisplayObject& object, const nme::geom::Affine& matrix,
                 bool smoothing = true);

}  // namespace kestrin::svg::render
