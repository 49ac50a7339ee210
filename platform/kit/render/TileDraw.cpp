// Graphics.drawTiles on the GPU: every tile is one quad of the sheet's texture in the batch, so
// thousands of tiles from one sheet are one draw call, as the same number of Bitmaps of one
// BitmapData would be. The vector content between tile commands draws from images of its own.
#include <algorithm>

#include "kit/raster/VectorWalk.hpp"
#include "kit/render/Renderer.hpp"

namespace nme {

void Renderer::drawTiled(GraphicsContent& content, const geom::Affine& m, const geom::ColorXform& c, BlendState blend,
                         double scaleX, double scaleY) {
    const auto& commands = content.tileCommands();
    for (size_t segment = 0; segment <= commands.size(); ++segment) {
        if (const ContentImage* img = content.segmentImage(segment, scaleX, scaleY); img && !img->surface->empty()) {
            const TextureSlot t = slotOf(*img);
            const double x0 = img->originX, y0 = img->originY;
            const double x1 = x0 + img->surface->width / img->scaleX, y1 = y0 + img->surface->height / img->scaleY;
            batch_.add(t.texture, blend,
                       Quad{{m.map(x0, y0), m.map(x1, y0), m.map(x1, y1), m.map(x0, y1)}, t.u0, t.v0, t.u1, t.v1}, c);
        }
        if (segment < commands.size()) drawTiles(*commands[segment], m, c, blend);
    }
}

void Renderer::drawTiles(const TilesCommand& tiles, const geom::Affine& m, const geom::ColorXform& c,
                         BlendState blend) {
    const ImageSource* sheet = tiles.sheet->image.get();
    if (!sheet || sheet->imageSurface().empty()) return;
    const Surface& pixels = sheet->imageSurface();
    ContentImage image;
    image.surface = &pixels;
    image.version = sheet->imageVersion();
    image.key = sheet;  // the texture a Bitmap of the same BitmapData uses
    image.smoothing = tiles.smooth;
    const TextureSlot t = slotOf(image);
    const float du = (t.u1 - t.u0) / float(pixels.width), dv = (t.v1 - t.v0) / float(pixels.height);
    if ((tiles.flags & TileFlags::kBlendAdd) && blend == BlendState::Normal) blend = BlendState::Add;
    geom::ColorXform tint = c;
    for (const TilePlacement& p : placeTiles(tiles)) {
        if (!(p.alpha > 0) || !(p.width > 0) || !(p.height > 0)) continue;
        // The tile's own transform, then the object's.
        const geom::Affine to = p.transform.followedBy(m);
        tint.redMultiplier = c.redMultiplier * p.r;
        tint.greenMultiplier = c.greenMultiplier * p.g;
        tint.blueMultiplier = c.blueMultiplier * p.b;
        tint.alphaMultiplier = c.alphaMultiplier * std::min(p.alpha, 1.0);
        const float u0 = t.u0 + float(p.srcX) * du, v0 = t.v0 + float(p.srcY) * dv;
        const float u1 = u0 + float(p.width) * du, v1 = v0 + float(p.height) * dv;
        batch_.add(
            t.texture, blend,
            Quad{{to.map(0, 0), to.map(p.width, 0), to.map(p.width, p.height), to.map(0, p.height)}, u0, v0, u1, v1},
            tint);
    }
}

}  // namespace nme
