// Text as geometry: the outlines of a text element's glyphs, which display targets fill and
// stroke, clip paths clip by and gradients fill, and the box its runs take.
#include <cmath>

#include "kit/text/TextField.hpp"
#include "kit/text/TextLayout.hpp"
#include "svg/element/Text.hpp"
#include "svg/gfx/GfxGraphics.hpp"
#include "svg/gfx/LineStyle.hpp"
#include "svg/render/PaintOrder.hpp"
#include "svg/render/SVGRenderer.hpp"
#include "svg/render/Visibility.hpp"

namespace kestrin::svg {

// Appends the run's glyph outlines to `out` in the space of `m`. Each glyph is moved to its spot
// in the run, then turned with the run about the run's position, then mapped by `m`. Glyphs
// without a face add nothing.
void SVGRenderer::addRunGlyphs(nme::PathData& out, const Text& text, const PlacedRun& p, const nme::geom::Affine& m) {
    nme::TextField& field = *p.field;
    // The field's glyphs stand past its gutter, on the baseline of its first line.
    const double baseline = fieldTop(text, field, p.y) + field.get_textHeight() - field.getLineMetrics(0)->descent;
    const nme::text::TextLayout& layout = field.layout();
    // The layout's y for the first glyph. Subtracting it puts that glyph on `baseline` and keeps
    // the others at their offsets from it. An empty layout gives 0, and then the loop adds
    // nothing.
    const double firstBaseline = layout.glyphs.empty() ? 0 : layout.glyphs[0].y;
    // The turn is applied in the text's own coordinates, about the run's position, before `m`.
    const nme::geom::Affine turned = turnAbout(p.turn, p.x, p.y).followedBy(m);
    for (const nme::text::PlacedGlyph& g : layout.glyphs) {
        if (!g.face) continue;
        nme::PathData glyph = g.face.face->outline(g.glyph, g.size, g.face.emboldenSynth, g.face.slantSynth);
        // A glyph laid at x = kGutter + 10 in the field lands at p.x + 10 before the turn.
        const nme::geom::Affine place =
            nme::geom::Affine{1, 0, 0, 1, p.x + g.x - nme::text::kGutter, baseline + g.y - firstBaseline}.followedBy(
                turned);
        glyph.forEach([&](nme::PathData::Step step, const double* points) {
            // Six doubles hold three points, as many as a cubic step carries. `pointsOf` says how
            // many this step uses.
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

namespace {

// Sends an outline to a target that takes quadratic curves only: each cubic as two quadratics,
// split at its middle.
void sendOutline(gfx::Gfx& target, const nme::PathData& path) {
    // `pen` is the current point, which the cubic split needs as its first point. `start` is where
    // the current contour began, for closing it.
    nme::geom::Vec2 pen, start;
    path.forEach([&](nme::PathData::Step step, const double* p) {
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
                // One de Casteljau step at t = 0.5: `half` is the point on the curve, and a, ab,
                // bc, c are the control points of the two halves.
                const nme::geom::Vec2 a = mid(pen, c1), b = mid(c1, c2), c = mid(c2, end), ab = mid(a, b),
                                      bc = mid(b, c), half = mid(ab, bc);
                // Each half's quadratic control: where its cubic's end tangents meet, about.
                auto control = [](nme::geom::Vec2 p0, nme::geom::Vec2 q1, nme::geom::Vec2 q2, nme::geom::Vec2 p3) {
                    // The average of the two tangent extensions (3·q1 − p0)/2 and (3·q2 − p3)/2.
                    // For a straight cubic at x = 0, 1, 2, 3 it gives 1.5, the line's middle.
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
                // The target gets an explicit line back to the contour's start when the pen is
                // elsewhere. The pen then moves to the start, where a later segment goes on from.
                if (pen.x != start.x || pen.y != start.y) target.lineTo(start.x, start.y);
                target.closePath();
                pen = start;
                break;
        }
    });
}

}  // namespace

// Gathers the glyphs of every run with text that `runs` accepts; an empty `runs` accepts all. The
// result is empty when no run qualifies.
nme::PathData SVGRenderer::textOutline(Walk& walk, Text& text, const nme::geom::Affine& m,
                                       const std::function<bool(const element::TextRun&)>& runs) {
    nme::PathData out;
    for (const PlacedRun& p : placeTextRuns(walk, text))
        if (!p.run->text.empty() && (!runs || runs(*p.run))) addRunGlyphs(out, text, p, m);
    return out;
}

bool SVGRenderer::drawTextOutline(Walk& walk, gfx::Gfx& target, const Text& text, const PlacedRun& placed,
                                  double alpha) {
    // False means the target cannot take outlines. Every other path returns true, also when
    // nothing is drawn.
    if (!dynamic_cast<gfx::GfxGraphics*>(&target)) return false;
    const element::TextRun& run = *placed.run;
    // The content scale is folded in, so the glyph points are in the target's pixels.
    const nme::geom::Affine m = combined(text).followedBy({getContentScaleX(), 0, 0, getContentScaleY(), 0, 0});
    nme::PathData glyphs;
    addRunGlyphs(glyphs, text, placed, m);
    if (!glyphs.hasSegments()) return true;
    // A run with a null colour is not filled here; `fillsWithGradient` picks those runs for the
    // gradient.
    const bool fills = alpha > 0 && run.format && !run.format->color.isNull();
    // With no stroke colour, or a width that is zero, negative or not finite, the stroke alpha is
    // 0 and nothing is stroked.
    const double strokeAlpha = text.stroke_colour && text.stroke_width > 0 && std::isfinite(text.stroke_width)
                                   ? text.stroke_alpha * drawnAlpha(walk, render::opacityOf(text))
                                   : 0;
    auto fill = [&] {
        target.beginFill(run.format->color.asInt(), alpha);
        target.fillRule(false);
        sendOutline(target, glyphs);
        target.endFill();
    };
    auto stroke = [&] {
        gfx::LineStyle style;
        // The glyphs are mapped already: the width goes as the matrix stretches it, a pen for a
        // stretch or skew where the target takes one.
        const bool stretched = target.takesPens() && !keepsShape(m);
        // With a pen, the raw width goes through the pen's matrix; otherwise `strokeThickness`
        // turns it into one width in the target's space.
        style.thickness = stretched ? text.stroke_width : strokeThickness(text.stroke_width, m);
        style.capsStyle = gfx::caps::NONE;
        style.jointStyle = gfx::joint::MITER;
        style.miterLimit = 4;
        style.color = *text.stroke_colour;
        style.alpha = strokeAlpha;
        target.lineStyle(style);
        if (stretched) target.linePen(m.a, m.b, m.c, m.d);
        sendOutline(target, glyphs);
        target.endLineStyle();
    };
    const bool strokeFirst = render::paintOrderOf(text.styles).strokeFirst;
    // Only one of these two stroke calls runs. With stroke first, the fill covers the stroke's
    // inner half.
    if (strokeAlpha > 0 && strokeFirst) stroke();
    if (fills) fill();
    if (strokeAlpha > 0 && !strokeFirst) stroke();
    return true;
}

// A run takes the gradient only if it is filled and has no colour of its own, the text fills with
// a gradient, and the target takes outlines.
bool SVGRenderer::fillsWithGradient(gfx::Gfx& target, const Text& text, const element::TextRun& run) const {
    return text.fill.kind == FillType::FillGrad && text.fill.gradient && run.filled && run.format &&
           run.format->color.isNull() && dynamic_cast<gfx::GfxGraphics*>(&target);
}

// All gradient runs go out as one path under one gradient placed over the whole text's box, so the
// gradient spans the text rather than restarting per run.
void SVGRenderer::fillTextGradient(Walk& walk, gfx::Gfx& target, Text& text) {
    if (text.fill.kind != FillType::FillGrad || !text.fill.gradient || !dynamic_cast<gfx::GfxGraphics*>(&target))
        return;
    const nme::geom::Affine m = combined(text).followedBy({getContentScaleX(), 0, 0, getContentScaleY(), 0, 0});
    nme::PathData glyphs =
        textOutline(walk, text, m, [&](const element::TextRun& run) { return fillsWithGradient(target, text, run); });
    if (!glyphs.hasSegments()) return;
    // With no placed paint nothing is drawn. A paint without a gradient is a plain fill in its
    // colour and alpha.
    const std::optional<GradientPaint> paint = placeGradient(
        *text.fill.gradient, textBounds(walk, text), m, text.fill_alpha * drawnAlpha(walk, render::opacityOf(text)));
    if (!paint) return;
    if (paint->gradient) target.beginGradientFill(*paint->gradient);
    else target.beginFill(paint->color, paint->alpha);
    target.fillRule(false);
    sendOutline(target, glyphs);
    target.endFill();
}

// The box is in the text's own coordinates, with `m` not applied. It is null when no run has text.
std::optional<nme::geom::Box> SVGRenderer::textBounds(Walk& walk, Text& text) {
    // The union of the runs' line boxes: where their glyph cells lie.
    std::optional<nme::geom::Box> box;
    for (const PlacedRun& p : placeTextRuns(walk, text)) {
        if (p.run->text.empty()) continue;
        // Each line box runs from the run's x across its width, and from the field's top down its
        // text height, turned with the run.
        const nme::geom::Box line =
            turnAbout(p.turn, p.x, p.y)
                .mapBox({p.x, fieldTop(text, *p.field, p.y), p.width, p.field->get_textHeight()});
        // The first box is taken as it is, and later ones are added to it.
        box = box ? box->united(line) : line;
    }
    return box;
}

}  // namespace kestrin::svg
