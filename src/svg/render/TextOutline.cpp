// Text as geometry: the outlines of a text element's glyphs, laid where its bitmap runs are
// drawn, for the shapes of a clip path, and the box its runs take.
#include <cmath>

#include "kit/text/TextField.hpp"
#include "svg/element/Text.hpp"
#include "svg/render/SVGRenderer.hpp"

namespace kestrin::svg {

nme::PathData SVGRenderer::textOutline(Text& text, const nme::geom::Affine& m) {
    nme::PathData out;
    // The runs' bitmaps keep the field's gutter out in target pixels, whatever the scale.
    const double kx = std::abs(m.a), ky = std::abs(m.d);
    for (const PlacedRun& p : placeTextRuns(text)) {
        if (p.run->text.empty()) continue;
        nme::TextField& field = *p.field;
        double gx = (field.get_width() - field.get_textWidth()) * -0.5, gy = (field.get_height() - field.get_textHeight()) * -0.5;
        const double left = p.x + (kx > 0 ? gx / kx : gx), top = fieldTop(text, field, p.y) + (ky > 0 ? gy / ky : gy);
        for (const nme::text::PlacedGlyph& g : field.layout().glyphs) {
            if (!g.face) continue;
            nme::PathData glyph = g.face.face->outline(g.glyph, g.size, g.face.emboldenSynth, g.face.slantSynth);
            const nme::geom::Affine place = nme::geom::Affine{1, 0, 0, 1, left + g.x, top + g.y}.followedBy(m);
            glyph.forEach([&](nme::PathData::Step step, const double* points) {
                double mapped[6];
                for (int i = 0; i < nme::PathData::pointsOf(step); ++i) {
                    nme::geom::Vec2 v = place.map(points[2 * i], points[2 * i + 1]);
                    mapped[2 * i] = v.x;
                    mapped[2 * i + 1] = v.y;
                }
                out.add(step, mapped);
            });
        }
    }
    return out;
}

std::optional<nme::geom::Box> SVGRenderer::textBounds(Text& text) {
    // The union of the runs' line boxes: where their glyph cells lie.
    std::optional<nme::geom::Box> box;
    for (const PlacedRun& p : placeTextRuns(text)) {
        if (p.run->text.empty()) continue;
        const nme::geom::Box line{p.x, fieldTop(text, *p.field, p.y), p.width, p.field->get_textHeight()};
        box = box ? box->united(line) : line;
    }
    return box;
}

}  // namespace kestrin::svg
