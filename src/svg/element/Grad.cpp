#include "svg/element/Grad.hpp"

#include <algorithm>
#include <cmath>

#include "svg/TextNumbers.hpp"

namespace kestrin::svg::element {

Grad::Grad(DOMElement* dom, int gradientType) {
    type = gradientType;
    if (dom) rt::make<PaintElement>(dom, rt::Ref<rt::Object>(this));
}

void Grad::updateMatrix(const nme::geom::Affine& path) {
    double dx = x2 - x1, dy = y2 - y1;
    double angle = std::atan2(dy, dx);
    double length = std::sqrt(dx * dx + dy * dy);
    auto m = rt::make<nme::Matrix>();
    double s;
    m->createGradientBox(1, 1, 0, 0, 0);
    if (type == gfx::gradientType::LINEAR) {
        s = length;
    } else {
        if (radius != 0) focus = length / radius;
        m->translate(-0.5, -0.5);
        s = radius * 2;
    }
    m->scale(s, s);
    m->rotate(angle);
    m->translate(x1, y1);
    m->concat(gradMatrix.get());
    nme::Matrix pathMatrix(path);
    m->concat(&pathMatrix);
    matrix = m;
}

bool Grad::updateMatrix(const nme::geom::Affine& path, const nme::geom::Box& bounds) {
    if (!objectBoundingBox) {
        updateMatrix(path);
        return true;
    }
    if (!(bounds.width > 0 && bounds.height > 0)) return false;
    updateMatrix(nme::geom::Affine{bounds.width, 0, 0, bounds.height, bounds.x, bounds.y}.followedBy(path));
    return true;
}

void Grad::readStops(const AttributeReader& reader, const rt::Xml& xml) {
    for (const auto& stop : xml.children()) {
        if (stop->kind() != rt::Xml::Element) continue;
        auto s = reader.getStyles(*stop, nullptr, {}, {"stop-color", "stop-opacity"});
        colors.push_back(reader.getColorStyle("stop-color", s, 0).value_or(0));
        alphas.push_back(reader.getFloatStyle("stop-opacity", s, 1.0) * AttributeReader::colorAlpha(styleText(s, "stop-color")));
        rt::String offsetText = stop->get("offset");
        double offset = offsetText.isNull() ? NAN : parseNumber(offsetText);
        if (!offsetText.isNull() && offsetText.view().ends_with("%")) offset /= 100;
        // A stop without a readable offset, or one outside 0..1, stays on the gradient's span.
        double ratio = std::isnan(offset) ? 0 : std::clamp(std::trunc(255 * offset), 0.0, 255.0);
        ratios.push_back(int(ratio));
    }
}

namespace {

// A length in bounding-box units: a fraction of the box, written plain or as a percentage.
double fraction(const rt::Xml& xml, const char* name, double fallback) {
    rt::String text = trimmed(xml.get(name));
    double v = parseNumber(text);
    if (text.view().ends_with("%")) v /= 100;
    return std::isfinite(v) ? v : fallback;
}

}  // namespace

void Grad::read(const AttributeReader& reader, const LengthSource& source, const Grad* base) {
    const rt::Xml* xml = source.xml();
    if (!xml) return;
    bool ownStops = false;
    for (const auto& child : xml->children()) ownStops = ownStops || child->kind() == rt::Xml::Element;
    if (base) {
        // The referenced stops stand in only for a gradient that has none of its own.
        if (!ownStops) {
            colors = base->colors;
            alphas = base->alphas;
            ratios = base->ratios;
        }
        gradMatrix = base->gradMatrix->clone();
        spread = base->spread;
        interp = base->interp;
        objectBoundingBox = base->objectBoundingBox;
    }
    if (xml->exists("gradientUnits")) objectBoundingBox = trimmed(xml->get("gradientUnits")).view() != "userSpaceOnUse";
    // A referenced gradient of the same kind and units lends the geometry this one leaves out.
    const Grad* lender = base && base->type == type && base->objectBoundingBox == objectBoundingBox ? base : nullptr;
    auto length = [&](const char* name, double fallback) {
        if (!xml->exists(name)) return fallback;
        return objectBoundingBox ? fraction(*xml, name, fallback) : reader.getFloat(source, name, fallback);
    };
    if (type == gfx::gradientType::LINEAR) {
        x1 = length("x1", lender ? lender->x1 : 0);
        y1 = length("y1", lender ? lender->y1 : 0);
        x2 = length("x2", lender ? lender->x2 : objectBoundingBox ? 1 : 0);
        y2 = length("y2", lender ? lender->y2 : 0);
        if (base) radius = base->radius;
    } else {
        double half = objectBoundingBox ? 0.5 : 0;
        x1 = length("cx", lender ? lender->x1 : half);
        y1 = length("cy", lender ? lender->y1 : half);
        // Without a focus of its own (here or lent) the focus is the centre.
        bool lentFocus = lender && (lender->x2 != lender->x1 || lender->y2 != lender->y1);
        x2 = length("fx", lentFocus ? lender->x2 : x1);
        y2 = length("fy", lentFocus ? lender->y2 : y1);
        // A referencing gradient without "r" keeps the radius it inherits.
        radius = length("r", base && (lender || !objectBoundingBox) ? base->radius : half);
    }
    if (xml->exists("gradientTransform")) reader.applyTransform(*gradMatrix, xml->get("gradientTransform"));
    readStops(reader, *xml);
}

}  // namespace kestrin::svg::element
