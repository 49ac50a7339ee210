// The lines text-decoration draws along a run: under and over its glyphs before them, through
// them after, where the run's face puts them, in the paint of the element that asked for them,
// turned with the run's glyphs.
#include "kit/text/FontRegistry.hpp"
#include "kit/text/TextField.hpp"
#include "svg/element/Text.hpp"
#include "svg/render/SVGRenderer.hpp"

namespace kestrin::svg {

using nme::geom::Affine;

void SVGRenderer::drawTextDecorations(Walk& walk, gfx::Gfx& target, const Text& text, const PlacedRun& placed,
                                      bool through) {
    const element::TextRun& run = *placed.run;
    const RunFrame frame = placed.lines.value_or(RunFrame{placed.x, placed.y, placed.width, placed.turn});
    if (run.decorations.empty() || !(frame.width > 0)) return;
    const nme::TextFormat& format = *run.format;
    const std::string font = format.font.isNull() ? std::string("_sans") : rt::toString(format.font).str();
    const nme::text::FaceRef face = nme::text::FontRegistry::instance().resolve(
        font, !format.bold.isNull() && format.bold.asBool(), !format.italic.isNull() && format.italic.asBool());
    if (!face) return;
    const nme::text::FaceMetrics& m = face.face->metrics();
    const double size = format.size.asFloat();
    nme::TextField& field = *placed.field;
    const double baseline = fieldTop(text, field, frame.y) + field.get_textHeight() - field.getLineMetrics(0)->descent;
    // A turned glyph's line turns with it, so lines along a path follow it glyph by glyph.
    const Affine toTarget = turnAbout(frame.turn, frame.x, frame.y)
                                .followedBy(combined(text))
                                .followedBy({getContentScaleX(), 0, 0, getContentScaleY(), 0, 0});
    for (const element::TextDecoration& d : run.decorations) {
        if ((d.line == element::TextDecoration::through) != through) continue;
        double top = 0, thickness = m.underlineThickness * size;
        if (d.line == element::TextDecoration::under) top = baseline + m.underlinePosition * size - thickness / 2;
        else if (d.line == element::TextDecoration::over) top = baseline - m.ascent * size;
        else {
            thickness = m.strikeoutThickness * size;
            top = baseline - m.strikeoutPosition * size;
        }
        const double alpha = drawnAlpha(walk, d.alpha);
        if (!(alpha > 0) || !(thickness > 0)) continue;
        const double left = frame.x, right = frame.x + frame.width, bottom = top + thickness;
        target.beginFill(d.color, alpha);
        const nme::geom::Vec2 corners[] = {toTarget.map(left, top), toTarget.map(right, top),
                                           toTarget.map(right, bottom), toTarget.map(left, bottom)};
        target.moveTo(corners[0].x, corners[0].y);
        for (int i = 1; i < 4; ++i) target.lineTo(corners[i].x, corners[i].y);
        target.closePath();
        target.endFill();
    }
}

}  // namespace kestrin::svg
