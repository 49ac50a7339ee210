// Where a text element's runs stand: one after another on a line from the text's position,
// each stretch that starts at a given x moved by its text-anchor, or character by character
// along the path a textPath names, each glyph turned to the path's direction at its middle;
// vertical text as a line turned a quarter, its upright characters standing across it.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "kit/text/FontFace.hpp"
#include "kit/text/TextField.hpp"
#include "kit/text/TextLayout.hpp"
#include "svg/AttributeReader.hpp"
#include "svg/TextNumbers.hpp"
#include "svg/document/SVGData.hpp"
#include "svg/element/PathBase.hpp"
#include "svg/element/Text.hpp"
#include "svg/gfx/GfxPath.hpp"
#include "svg/gfx/RenderContext.hpp"
#include "svg/render/PathTrack.hpp"
#include "svg/render/SVGRenderer.hpp"

namespace kestrin::svg {

using nme::geom::Affine;

nme::geom::Affine SVGRenderer::turnAbout(double degrees, double x, double y) {
    // Whole turns first: a huge angle would overflow on its way to radians.
    const double turn = std::isfinite(degrees) ? std::fmod(degrees, 360) : 0;
    if (turn == 0) return {};
    return Affine{1, 0, 0, 1, -x, -y}
        .followedBy(Affine::box(1, 1, turn * M_PI / 180, 0, 0))
        .followedBy({1, 0, 0, 1, x, y});
}

std::optional<nme::PathData> SVGRenderer::textPathOutline(const rt::String& id) {
    if (id.isNull() || !mSvg->mDocument) return std::nullopt;
    rt::Ref<DOMElement> node = mSvg->mDocument->getElementById(id);
    auto* shape = node ? dynamic_cast<element::PathBase*>(node->element.get()) : nullptr;
    if (!shape || !node->xml) return std::nullopt;
    // The shape's own transform applies, in the text's coordinates; not those of its ancestors.
    Affine own;
    if (node->xml->exists("transform")) mSvg->getAttrReader().applyTransform(own, node->xml->get("transform"));
    gfx::GfxPath outline;
    gfx::RenderContext context(own);
    shape->drawOutline(outline, context);
    return std::move(outline.path);
}

namespace {

// How far an upright character moves the pen down the line: its glyphs' vertical advance from
// their face's vertical metrics, one em where the face has none.
double verticalAdvance(nme::TextField& field, double em) {
    double advance = 0;
    for (const nme::text::PlacedGlyph& g : field.layout().glyphs)
        if (g.face) advance = std::max(advance, g.face.face->verticalAdvance(g.glyph).value_or(1) * g.size);
    return advance > 0 ? advance : em;
}

double spacing(const element::TextRun& run) {
    return run.format && !run.format->letterSpacing.isNull() ? run.format->letterSpacing.asFloat() : 0;
}

}  // namespace

std::vector<SVGRenderer::PlacedRun> SVGRenderer::placeTextRuns(Walk& walk, Text& text) {
    // Each run's field and width first: a textPath's anchor needs the width of all its runs.
    std::vector<PlacedRun> measured;
    for (const element::TextRun& run : text.runs) {
        auto field = rt::make<nme::TextField>();
        field->set_wordWrap(false);
        field->set_autoSize(rt::String("left"));
        if (run.format) field->set_defaultTextFormat(run.format);
        // The field leaves trailing spaces out of its width; a mark after them keeps them in.
        field->set_text(run.text + "|");
        double withMark = field->get_textWidth();
        field->set_text(rt::String("|"));
        double mark = field->get_textWidth();
        field->set_text(run.text);
        double width = run.text.empty() ? 0 : std::max(field->get_textWidth(), withMark - mark);
        measured.push_back({field, 0, 0, width, &run, run.rotate, std::nullopt});
    }

    // Vertical text is set as a line turned a quarter clockwise: along the line x is the text's
    // y, across it the text's x, from its right.
    const bool vertical = text.vertical;
    std::vector<PlacedRun> placed;
    double penX = vertical ? text.y : text.x, penY = vertical ? -text.x : text.y;
    size_t chunk = 0;
    auto anchorChunk = [&](size_t end) {
        if (chunk >= end) return;
        double width = placed[end - 1].x + placed[end - 1].width - placed[chunk].x;
        double shift = -width * placed[chunk].run->anchorShare;
        for (size_t i = chunk; i < end; ++i) placed[i].x += shift;
        chunk = end;
    };
    std::unordered_map<std::string, std::optional<render::PathTrack>> tracks;
    const render::PathTrack* track = nullptr;
    double along = 0;  // the pen's distance along the track
    for (size_t i = 0; i < measured.size(); ++i) {
        PlacedRun p = measured[i];
        const element::TextRun& run = *p.run;
        if (!run.path.isNull()) {
            if (run.pathStart) {
                // A textPath starts a chunk of its own at its start offset, moved by its anchor.
                anchorChunk(placed.size());
                auto [found, added] = tracks.try_emplace(run.path.str());
                if (added)
                    if (std::optional<nme::PathData> outline = textPathOutline(run.path))
                        found->second.emplace(*outline);
                track = found->second ? &*found->second : nullptr;
                double width = 0;
                for (size_t k = i; k < measured.size() && measured[k].run->path == run.path.view() &&
                                   (k == i || !measured[k].run->pathStart);
                     ++k)
                    width += measured[k].width + measured[k].run->dx;
                const double length = track ? track->length() : 0;
                along = (run.pathStart->share ? run.pathStart->offset * length : run.pathStart->offset) -
                        width * run.anchorShare;
            }
            along += run.dx;
            const double middle = along + p.width / 2;
            along += p.width;
            const std::optional<render::PathTrack::Place> place = track ? track->at(middle) : std::nullopt;
            if (!place) continue;
            const double angle = place->angle * M_PI / 180, cosine = std::cos(angle), sine = std::sin(angle);
            // The glyph's middle on the path; a shifted baseline moves it off the path, across it.
            const double shift = run.baselineShift + -run.dy;
            p.x = place->at.x - p.width / 2 * cosine + shift * sine;
            p.y = place->at.y - p.width / 2 * sine - shift * cosine;
            p.turn = place->angle + run.rotate;
            penX = p.x + p.width * cosine;
            penY = p.y + p.width * sine;
            placed.push_back(p);
            chunk = placed.size();
            continue;
        }
        const std::optional<double> along = vertical ? run.y : run.x;
        if (along) {
            anchorChunk(placed.size());
            penX = *along;
        }
        if (const std::optional<double> across = vertical ? run.x : run.y) penY = vertical ? -*across : *across;
        penX += vertical ? run.dy : run.dx;
        penY += vertical ? -run.dx : run.dy;
        // A shifted baseline moves the run alone, not the pen.
        p.x = penX;
        p.y = penY - run.baselineShift;
        if (vertical && run.upright)
            p.width = verticalAdvance(*p.field, run.format ? run.format->size.asFloat() : 0) + spacing(run);
        placed.push_back(p);
        penX += p.width;
    }
    anchorChunk(placed.size());
    if (vertical)
        for (size_t i = 0; i < placed.size(); ++i) {
            // The glyphs stand centred on the line: turned ones with their tops to its right,
            // upright ones across it, their em box in the middle of their advance.
            PlacedRun& p = placed[i];
            const auto metrics = p.field->getLineMetrics(0);
            const double centring = (metrics->ascent - metrics->descent) / 2;
            const RunFrame turned{-(p.y + centring), p.x, p.width, p.turn + 90};
            if (!p.run->upright) {
                p.x = turned.x, p.y = turned.y, p.turn = turned.turn;
                continue;
            }
            // Letter spacing follows the glyph, in both directions.
            const double centre = -p.y, across = measured[i].width;  // no path runs: one placed a run
            p.y = p.x + (p.width - spacing(*p.run)) / 2 + centring;
            p.x = centre - (across - spacing(*p.run)) / 2;
            p.width = across;
            p.lines = turned;
        }
    return placed;
}

}  // namespace kestrin::svg
