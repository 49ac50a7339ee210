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

void Grad::readStops(const AttributeReader& reader, const rt::Xml& xml) {
    for (const auto& stop : xml.children()) {
        if (stop->kind() != rt::Xml::Element) continue;
        auto s = reader.getStyles(*stop, nullptr, {}, {"stop-color", "stop-opacity"});
        colors.push_back(reader.getColorStyle("stop-color", s, 0).value_or(0));
        alphas.push_back(reader.getFloatStyle("stop-opacity", s, 1.0));
        rt::String offsetText = stop->get("offset");
        double offset = offsetText.isNull() ? NAN : parseNumber(offsetText);
        if (!offsetText.isNull() && offsetText.view().ends_with("%")) offset /= 100;
        // A stop without a readable offset, or one outside 0..1, stays on the gradient's span.
        double ratio = std::isnan(offset) ? 0 : std::clamp(std::trunc(255 * offset), 0.0, 255.0);
        ratios.push_back(int(ratio));
    }
}

void Grad::read(const AttributeReader& reader, const LengthSource& source, const Grad* base) {
    const rt::Xml* xml = source.xml();
    if (!xml) return;
    bool ownStops = false;
    for (const auto& child : xml->children()) ownStops = ownStops || child->kind() == rt::Xml::Element;
    double inheritedRadius = 0;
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
        inheritedRadius = base->radius;
    }
    if (xml->exists("x1")) {
        x1 = reader.getFloat(source, "x1", 0);
        y1 = reader.getFloat(source, "y1", 0);
        x2 = reader.getFloat(source, "x2", 0);
        y2 = reader.getFloat(source, "y2", 0);
    } else {
        x1 = reader.getFloat(source, "cx", 0);
        y1 = reader.getFloat(source, "cy", 0);
        x2 = reader.getFloat(source, "fx", x1);
        y2 = reader.getFloat(source, "fy", y1);
    }
    // A referencing gradient without "r" keeps the radius it inherits.
    radius = reader.getFloat(source, "r", inheritedRadius);
    if (xml->exists("gradientTransform")) reader.applyTransform(*gradMatrix, xml->get("gradientTransform"));
    readStops(reader, *xml);
}

}  // namespace kestrin::svg::element
