// Text as geometry: the outlines of a text element's glyphs, laid where its bitmap runs are
// drawn, for the shapes of a clip path and the fill of a gradient, and the box its runs take.
#include <cmath>

#include "kit/text/TextField.hpp"
#include "svg/element/Text.hpp"
#include "svg/gfx/GfxGraphics.hpp"
#include "svg/render/SVGRenderer.hpp"
#include "svg/render/Visibility.hpp"

namespace kestrin::svg {

nme::PathData SVGRenderer::textOutline(Walk& walk, Text& text, const nme::geom::Affine& m,
                                       const std::function<bool(const element::TextRun&)>& runs) {
    nme::PathData out;
    // The runs' bitmaps keep the field's gutter out in target pixels, whatever the scale.
    const double kx = std::abs(m.a), ky = std::abs(m.d);
    for (const PlacedRun& p : placeTextRuns(walk, text)) {
        if (p.run->text.empty() || (runs && !runs(*p.run))) continue;
        nme::TextField& field = *p.field;
        double gx = (field.get_width() - field.get_textWidth()) * -0.5,
               gy = (field.get_height() - field.get_textHeight()) * -0.5;
        const double left = p.x + (kx > 0 ? gx / kx : gx), top = fieldTop(text, field, p.y) + (ky > 0 ? gy / ky : gy);
        const nme::geom::Affine turned = turnAbout(p.turn, p.x, p.y).followedBy(m);
        for (const nme::text::PlacedGlyph& g : field.layout().glyphs) {
            if (!g.face) continue;
            nme::PathData glyph = g.face.face->outline(g.glyph, g.size, g.face.emboldenSynth, g.face.slantSynth);
            const nme::geom::Affine place = nme::geom::Affine{1, 0, 0, 1, left + g.x, top + g.y}.followedBy(turned);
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

bool SVGRenderer::fillsWithGradient(gfx::Gfx& target, const Text& text, const element::TextRun& run) const {
    return text.fill.kind == FillType::FillGrad && text.fill.gradient && run.filled && run.format &&
           run.format->color.isNull() && dynamic_cast<gfx::GfxGraphics*>(&target);
}

void SVGRenderer::fillTextGradient(Walk& walk, gfx::Gfx& target, Text& text) {
    if (text.fill.kind != FillType::FillGrad || !text.fill.gradient || !dynamic_cast<gfx::GfxGraphics*>(&target))
        return;
    const nme::geom::Affine m = combined(text).followedBy({getContentScaleX(), 0, 0, getContentScaleY(), 0, 0});
    nme::PathData glyphs =
        textOutline(walk, text, m, [&](const element::TextRun& run) { return fillsWithGradient(target, text, run); });
    if (!glyphs.hasSegments()) return;
    const std::optional<GradientPaint> paint = placeGradient(
        *text.fill.gradient, textBounds(walk, text), m, text.fill_alpha * drawnAlpha(walk, render::opacityOf(text)));
    if (!paint) return;
    if (paint->gradient) target.beginGradientFill(*paint->gradient);
    else target.beginFill(paint->color, paint->alpha);
    target.fillRule(false);
    // The glyphs' cubic curves go as two quadratic ones each, split at their middle.
    nme::geom::Vec2 pen, start;
    glyphs.forEach([&](nme::PathData::Step step, const double* p) {
        switch (step) {
            case nme::PathData::Move:
                target.moveTo(p[0], p[1]), pen = start = {p[0], p[1]};
                break;
            case nme::PathData::Line:
                target.lineTo(p[0], p[1]), pen = {p[0], p[1]};
                break;
            case nme::PathData::Quad:
                target.curveTo(p[0], p[1], p[2], p[3]), pen = {p[2], p[3]};
                break;
            case nme::PathData::Cubic: {
                auto mid = [](nme::geom::Vec2 a, nme::geom::Vec2 b) {
                    return nme::geom::Vec2{(a.x + b.x) / 2, (a.y + b.y) / 2};
                };
                const nme::geom::Vec2 c1{p[0], p[1]}, c2{p[2], p[3]}, end{p[4], p[5]};
                const nme::geom::Vec2 a = mid(pen, c1), b = mid(c1, c2), c = mid(c2, end), ab = mid(a, b),
                                      bc = mid(b, c), half = mid(ab, bc);
                // Each half's quadratic control: where its cubic's end tangents meet, about.
                auto control = [](nme::geom::Vec2 p0, nme::geom::Vec2 q1, nme::geom::Vec2 q2, nme::geom::Vec2 p3) {
                    return nme::geom::Vec2{(3 * (q1.x + q2.x) - p0.x - p3.x) / 4,
                                           (3 * (q1.y + q2.y) - p0.y - p3.y) / 4};
                };
                const nme::geom::Vec2 k1 = control(pen, a, ab, half), k2 = control(half, bc, c, end);
                target.curveTo(k1.x, k1.y, half.x, half.y);
                target.curveTo(k2.x, k2.y, end.x, end.y);
                pen = end;
                break;
            }
            case nme::PathData::Close:
                if (pen.x != start.x || pen.y != start.y) target.lineTo(start.x, start.y);
                target.closePath();
                pen = start;
                break;
        }
    });
    target.endFill();
}

std::optional<nme::geom::Box> SVGRenderer::textBounds(Walk& walk, Text& text) {
    // The union of the runs' line boxes: where their glyph cells lie.
    std::optional<nme::geom::Box> box;
    for (const PlacedRun& p : placeTextRuns(walk, text)) {
        if (p.run->text.empty()) continue;
        const nme::geom::Box line =
            turnAbout(p.turn, p.x, p.y)
                .mapBox({p.x, fieldTop(text, *p.field, p.y), p.width, p.field->get_textHeight()});
        box = box ? box->united(line) : line;
    }
    return box;
}

}  // namespace kestrin::svg
