// Images that are SVG documents: drawn by a renderer of their own into the walk's target, fitted
// into the image's box and cut to it.
#include "svg/document/SVGData.hpp"
#include "svg/element/Image.hpp"
#include "svg/gfx/GfxPath.hpp"
#include "svg/render/SVGRenderer.hpp"
#include "svg/render/Visibility.hpp"

namespace kestrin::svg {

using nme::geom::Affine;

void SVGRenderer::drawInto(Walk& outer, gfx::Gfx& target, const Affine& matrix) {
    mMatrix = rt::make<nme::Matrix>(matrix);
    mIgnoreDot = true;
    // The walk of the drawing inside counts its documents and its depth against the outer one's.
    Walk walk;
    walk.plain = true;
    walk.documentImagesLeft = outer.documentImagesLeft;
    walk.nesting = outer.nesting;
    walkRoot(walk, target);
    outer.documentImagesLeft = walk.documentImagesLeft;
}

void SVGRenderer::drawDocumentImage(Walk& walk, gfx::Gfx& target, Image& image, SVGData& document) {
    if (!(document.width > 0) || !(document.height > 0) || !(image.width > 0) || !(image.height > 0)) return;
    if (walk.documentImagesLeft == 0) {
        traceOnce("SVG documents drawn as images exceed " + std::to_string(Walk::kMaxDocumentImagesPerWalk) +
                  " in one walk: the rest are left out");
        return;
    }
    --walk.documentImagesLeft;
    const ImageFit fit = fitImage(image, document.width, document.height);
    const Affine m = combined(image).followedBy(Affine{getContentScaleX(), 0, 0, getContentScaleY(), 0, 0});
    const Affine place = Affine{fit.kx, 0, 0, fit.ky, image.x + fit.ox, image.y + fit.oy}.followedBy(m);
    // Nothing shows outside the box, nor outside the document's own viewport fitted into it.
    const nme::geom::Box box{image.x, image.y, image.width, image.height};
    const nme::geom::Box shown =
        box.intersection({image.x + fit.ox, image.y + fit.oy, document.width * fit.kx, document.height * fit.ky});
    if (shown.isEmpty()) return;
    const bool layered = !walk.layersOff && (target.drawsLayers() || target.takesClips());
    const double alpha = drawnAlpha(walk, render::opacityOf(image));
    if (layered) {
        gfx::GfxPath edge;
        const nme::geom::Vec2 corners[4] = {m.map(shown.x, shown.y), m.map(shown.right(), shown.y),
                                            m.map(shown.right(), shown.bottom()), m.map(shown.x, shown.bottom())};
        edge.moveTo(corners[0].x, corners[0].y);
        for (int i = 1; i < 4; ++i) edge.lineTo(corners[i].x, corners[i].y);
        edge.closePath();
        target.beginLayer(target.drawsLayers() ? alpha : 1, {{std::move(edge.path), nme::FillRule::NonZero}});
    }
    rt::make<SVGRenderer>(rt::Ref<SVGData>(&document))->drawInto(walk, target, place);
    if (layered) target.endLayer();
}

}  // namespace kestrin::svg
