/*
 * Builds a gradient from a linearGradient or radialGradient element and its xlink:href chain. read
 * gathers the units, spread, geometry, transform and stops, taking each one from the nearest
 * element of the chain that has it; updateMatrix turns that geometry into the gradient's matrix,
 * combined with the matrix of the filled path; singleStop finds gradients that have nothing to
 * spread over.
 */
#include "svg/element/Grad.hpp"

#include <algorithm>
#include <cmath>

#include "svg/ReferencedLengths.hpp"
#include "svg/TextNumbers.hpp"

namespace kestrin::svg::element {

Grad::Grad(DOMElement* dom, int gradientType) : dom_(dom) {
    type = gradientType;
    if (dom) ownerSVG_ = attachToNode(*this, *dom);
}

const rt::Xml* Grad::xml() const {
    auto node = dom_.lock();
    return node ? node->xml.get() : nullptr;
}

void Grad::updateMatrix(const nme::geom::Affine& path) {
    double dx = x2 - x1, dy = y2 - y1;
    // The vector from (x1,y1) to (x2,y2); for a radial gradient these are the centre and the focal
    // point.
    double angle = std::atan2(dy, dx);
    double length = std::sqrt(dx * dx + dy * dy);
    auto m = rt::make<nme::Matrix>();
    double s;
    // Starts from a unit gradient box. A linear one is scaled to the vector's length, so (0,0) to
    // (3,4) gives length 5, turned by atan2(4,3). A radial one is centred on the origin and scaled
    // to its diameter.
    m->createGradientBox(1, 1, 0, 0, 0);
    if (type == gfx::gradientType::LINEAR) {
        s = length;
    } else {
        // Focal distance over radius, so a focal point 5 from the centre with r 10 gives 0.5; with
        // radius 0 the earlier focus stays.
        if (radius != 0) focus = length / radius;
        m->translate(-0.5, -0.5);
        s = radius * 2;
    }
    m->scale(s, s);
    m->rotate(angle);
    m->translate(x1, y1);
    // The order is the gradient's own box, then gradientTransform, then the path's matrix.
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
    // The unit square is first mapped onto the bounds: with bounds 10,20,100,50 the point
    // (0.5,0.5) lands at (60,45).
    updateMatrix(nme::geom::Affine{bounds.width, 0, 0, bounds.height, bounds.x, bounds.y}.followedBy(path));
    return true;
}

int Grad::singleStop() const {
    // The three lists grow together; the shortest bounds the usable stops, so an empty list gives
    // -1.
    int last = int(std::min({colors.size(), alphas.size(), ratios.size()})) - 1;
    bool flat = type == gfx::gradientType::LINEAR ? x1 == x2 && y1 == y2 : radius == 0;
    // One stop always qualifies; more than one only with a zero span, so a radial gradient with
    // three stops and r 0 gives 2.
    return last == 0 || (last > 0 && flat) ? last : -1;
}

void Grad::readStops(const AttributeReader& reader, const rt::Xml& xml) {
    for (const auto& stop : xml.children()) {
        if (stop->kind() != rt::Xml::Element) continue;
        // Every element child counts as a stop; its styles are read without parent styles or
        // inherited names.
        auto s = reader.getStyles(*stop, nullptr, {}, {"stop-color", "stop-opacity"});
        colors.push_back(reader.getColorStyle("stop-color", s, 0).value_or(0));
        // stop-opacity is multiplied by any alpha that the stop-color text itself carries.
        alphas.push_back(reader.getFloatStyle("stop-opacity", s, 1.0) *
                         AttributeReader::colorAlpha(styleText(s, "stop-color")));
        rt::String offsetText = stop->get("offset");
        double offset = offsetText.isNull() ? NAN : parseNumber(offsetText);
        if (!offsetText.isNull() && offsetText.view().ends_with("%")) offset /= 100;
        // A stop without a readable offset, or one outside 0..1, stays on the gradient's span.
        double ratio = std::isnan(offset) ? 0 : std::clamp(std::trunc(255 * offset), 0.0, 255.0);
        ratios.push_back(int(ratio));
    }
}

namespace {

int spreadOf(const rt::String& text) {
    std::string_view t = text.view();
    if (t == "reflect") return gfx::spread::REFLECT;
    if (t == "repeat") return gfx::spread::REPEAT;
    // Any other value, or none, means pad.
    return gfx::spread::PAD;
}

}  // namespace

const rt::Xml* Grad::sourceOf(const char* name, bool sameKind) const {
    // The front entry is this element, so `sameKind` compares against its node name.
    for (const auto& xml : sources_)
        if (xml->exists(name) && (!sameKind || xml->get_nodeName() == sources_.front()->get_nodeName()))
            return xml.get();
    return nullptr;
}

void Grad::read(const AttributeReader& reader, const LengthSource& source, const Grad* base) {
    const rt::Xml* own = source.xml();
    if (!own) return;
    // Read again once its references are followed: nothing of the first reading stays.
    colors.clear();
    alphas.clear();
    ratios.clear();
    gradMatrix->identity();
    // The element itself, then the gradients it references, nearest first: an attribute or a
    // stop list that this one leaves out comes from the nearest that has it.
    sources_.assign(1, rt::Ref<rt::Xml>(const_cast<rt::Xml*>(own)));
    // The base's list already holds its own chain, so each level adds one entry and the list stops
    // at kMaxReferences.
    if (base)
        for (const auto& xml : base->sources_)
            if (sources_.size() < kMaxReferences) sources_.push_back(xml);

    if (const rt::Xml* units = sourceOf("gradientUnits", false))
        objectBoundingBox = trimmed(units->get("gradientUnits")).view() != "userSpaceOnUse";
    if (const rt::Xml* s = sourceOf("spreadMethod", false)) spread = spreadOf(trimmed(s->get("spreadMethod")));
    if (base) interp = base->interp;
    // Without coordinates a gradient spans its box or, in user space, the viewport.
    LengthSource::Size viewport = reader.viewportSize(source);
    // The nearest same-kind source gives the value; with none, the default for the current units.
    auto length = [&](const char* name, double boxDefault, double userDefault) {
        const rt::Xml* xml = sourceOf(name, true);
        double fallback = objectBoundingBox ? boxDefault : userDefault;
        return xml ? paintLength(reader, *xml, source, name, objectBoundingBox, fallback) : fallback;
    };
    if (type == gfx::gradientType::LINEAR) {
        x1 = length("x1", 0, 0);
        y1 = length("y1", 0, 0);
        x2 = length("x2", 1, viewport.width);
        y2 = length("y2", 0, 0);
        // A linear gradient takes its radius from its base.
        if (base) radius = base->radius;
    } else {
        x1 = length("cx", 0.5, viewport.width / 2);
        y1 = length("cy", 0.5, viewport.height / 2);
        // The focal point defaults to the centre, which gives focus 0.
        x2 = length("fx", x1, x1);
        y2 = length("fy", y1, y1);
        // For a 300 by 400 viewport: sqrt((90000 + 160000) / 2) is about 353.55, so r defaults to
        // about 176.8.
        double diagonal = std::sqrt((viewport.width * viewport.width + viewport.height * viewport.height) / 2);
        radius = length("r", 0.5, diagonal / 2);
    }
    if (const rt::Xml* t = sourceOf("gradientTransform", false))
        reader.applyTransform(*gradMatrix, t->get("gradientTransform"));
    // Stops come whole from the first source that has any element child; lists are never merged.
    for (const auto& xml : sources_) {
        bool hasStops = false;
        for (const auto& child : xml->children()) hasStops = hasStops || child->kind() == rt::Xml::Element;
        if (!hasStops) continue;
        readStops(reader, *xml);
        break;
    }
}

}  // namespace kestrin::svg::element
