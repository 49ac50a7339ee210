#include "svg/element/Shapes.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "svg/TextNumbers.hpp"
#include "svg/element/LoadSteps.hpp"

namespace kestrin::svg::element {

namespace {

void setType(DOMElement* dom, ElementType type) {
    if (dom) dom->type = type;
}

}  // namespace

// Rect ---------------------------------------------------------------------------------------

Rect::Rect(ElementDocument& svg, DOMElement* dom) : PathBase(svg, dom) { setType(dom, ElementType::elmRect); }

void Rect::load() {
    PathBase::load();
    readGeometry(lengths());
    double w = width, h = height;
    // A radius that is not given (or not a number of at least 0) takes the other's value; both
    // are held to half the side they round. A radius of 0 leaves the corners square.
    auto given = [this](const char* name, double v) { return xml() && xml()->exists(name) && v >= 0; };
    bool hasRx = given("rx", rx), hasRy = given("ry", ry);
    double cornerX = hasRx ? rx : hasRy ? ry : 0, cornerY = hasRy ? ry : cornerX;
    cornerX = std::min(cornerX, std::abs(w) / 2);
    cornerY = std::min(cornerY, std::abs(h) / 2);
    PathSteps& out = steps();
    auto line = [&out](double px, double py) { out.append(PathSteps::LineStep, {px, py}); };
    // The last side closes the outline, so its stroke joins at the start as at any corner.
    auto closing = [&out](double px, double py) { out.append(PathSteps::CloseStep, {px, py}); };
    // A corner is a quarter of an ellipse about (cx, cy), from the radius along (ux, uy) to the
    // one along (vx, vy), drawn as two curves of 45 degrees as the ellipse is: one curve would
    // stray a sixteenth of the radius off the arc, two stray a three-hundredth.
    auto corner = [&out, cornerX, cornerY](double cx, double cy, double ux, double uy, double vx, double vy) {
        constexpr double k1 = 0.7071067811865476;  // sqrt(1/2)
        constexpr double k2 = 0.41421356237309503;  // tan(pi/8)
        auto at = [&](double ex, double ey) { return std::array<double, 2>{cx + ex * cornerX, cy + ey * cornerY}; };
        const auto c1 = at(ux + k2 * vx, uy + k2 * vy), mid = at(k1 * (ux + vx), k1 * (uy + vy));
        const auto c2 = at(vx + k2 * ux, vy + k2 * uy), end = at(vx, vy);
        out.append(PathSteps::QuadraticStep, {c1[0], c1[1], mid[0], mid[1]});
        out.append(PathSteps::QuadraticStep, {c2[0], c2[1], end[0], end[1]});
    };
    // A rect without area is not drawn, not even its stroke.
    if (!(w > 0 && h > 0)) return;
    if (cornerX > 0 && cornerY > 0) {
        out.append(PathSteps::MoveStep, {x, y + cornerY});
        corner(x + cornerX, y + cornerY, -1, 0, 0, -1);
        line(x + w - cornerX, y);
        corner(x + w - cornerX, y + cornerY, 0, -1, 1, 0);
        line(x + w, y + h - cornerY);
        corner(x + w - cornerX, y + h - cornerY, 1, 0, 0, 1);
        line(x + cornerX, y + h);
        corner(x + cornerX, y + h - cornerY, 0, 1, -1, 0);
        closing(x, y + cornerY);
    } else {
        out.append(PathSteps::MoveStep, {x, y});
        line(x + w, y);
        line(x + w, y + h);
        line(x, y + h);
        closing(x, y);
    }
}

std::array<Length, 6> Rect::lengths() {
    return {{{"x", &x, true}, {"y", &y, true}, {"width", &width}, {"height", &height}, {"rx", &rx}, {"ry", &ry}}};
}

void Rect::setAttribute(const rt::String& name) {
    if (!reReadLength(*this, getSVG(), name, lengths())) PathBase::setAttribute(name);
}

rt::Dynamic Rect::getDOMX() { return rt::Dynamic(getDOMFloatValue(x, "x", rt::String())); }
rt::Dynamic Rect::getDOMY() { return rt::Dynamic(getDOMFloatValue(y, "y", rt::String())); }
rt::Dynamic Rect::getDOMWidth() { return rt::Dynamic(getDOMFloatValue(width, "width", rt::String())); }
rt::Dynamic Rect::getDOMHeight() { return rt::Dynamic(getDOMFloatValue(height, "height", rt::String())); }

// Polyline, Polygon --------------------------------------------------------------------------

Polyline::Polyline(ElementDocument& svg, DOMElement* dom) : PathBase(svg, dom) {
    setType(dom, ElementType::elmPolyline);
}

Polygon::Polygon(ElementDocument& svg, DOMElement* dom) : Polyline(svg, dom) { setType(dom, ElementType::elmPolygon); }

rt::String Polyline::readPoints() const {
    const rt::Xml* node = xml();
    if (!node || !node->exists("points")) return rt::String();
    // Made in one piece: a points list may run to megabytes.
    return rt::String("M") + node->get("points").view();
}

rt::String Polygon::readPoints() const {
    rt::String open = Polyline::readPoints();
    return open.isNull() ? open : open + "z";
}

void Polyline::load() {
    PathBase::load();
    points = readPoints();
    setPathData(points);
}

void Polyline::setAttribute(const rt::String& name) {
    if (name.view() == "points" && hasDomParent(*this)) points = readPoints();
    else PathBase::setAttribute(name);
}

// Path ---------------------------------------------------------------------------------------

Path::Path(ElementDocument& svg, DOMElement* dom) : PathBase(svg, dom) { setType(dom, ElementType::elmPath); }

void Path::load() {
    PathBase::load();
    d = xml() ? xml()->get("d") : rt::String();
    setPathData(d);
}

void Path::setAttribute(const rt::String& name) {
    if (name.view() == "d" && hasDomParent(*this)) d = xml()->get("d");
    else PathBase::setAttribute(name);
}

// Line ---------------------------------------------------------------------------------------

Line::Line(ElementDocument& svg, DOMElement* dom) : PathBase(svg, dom) { setType(dom, ElementType::elmLine); }

void Line::load() {
    PathBase::load();
    readGeometry(lengths());
    // Open, so both ends take the line's caps.
    setPathData(rt::String("M" + numberText(x1).str() + "," + numberText(y1).str() + " " + numberText(x2).str() + "," +
                           numberText(y2).str()));
}

std::array<Length, 4> Line::lengths() { return {{{"x1", &x1, true}, {"y1", &y1, true}, {"x2", &x2}, {"y2", &y2}}}; }

void Line::setAttribute(const rt::String& name) {
    if (!reReadLength(*this, getSVG(), name, lengths())) PathBase::setAttribute(name);
}

// Ellipse, Circle ----------------------------------------------------------------------------

void appendEllipse(PathSteps& out, double cx, double cy, double rx, double ry) {
    constexpr double k1 = 0.7071067811865476;  // sqrt(1/2)
    constexpr double k2 = 0.41421356237309503;  // tan(pi/8)
    out.append(PathSteps::MoveStep, {cx + rx, cy});
    auto q = [&](double c1, double c2, double e1, double e2) {
        out.append(PathSteps::QuadraticStep, {cx + c1 * rx, cy + c2 * ry, cx + e1 * rx, cy + e2 * ry});
    };
    q(1, k2, k1, k1);
    q(k2, 1, 0, 1);
    q(-k2, 1, -k1, k1);
    q(-1, k2, -1, 0);
    q(-1, -k2, -k1, -k1);
    q(-k2, -1, 0, -1);
    q(k2, -1, k1, -k1);
    q(1, -k2, 1, 0);
}

Ellipse::Ellipse(ElementDocument& svg, DOMElement* dom) : PathBase(svg, dom) { setType(dom, ElementType::elmEllipse); }

void Ellipse::load() {
    PathBase::load();
    readGeometry(lengths());
    appendEllipse(steps(), cx, cy, rx, ry);
}

std::array<Length, 4> Ellipse::lengths() {
    return {{{"cx", &cx, true}, {"cy", &cy, true}, {"rx", &rx, true}, {"ry", &ry, true}}};
}

void Ellipse::setAttribute(const rt::String& name) {
    if (!reReadLength(*this, getSVG(), name, lengths())) PathBase::setAttribute(name);
}

Circle::Circle(ElementDocument& svg, DOMElement* dom) : PathBase(svg, dom) { setType(dom, ElementType::elmCircle); }

void Circle::load() {
    PathBase::load();
    for (const char* name : {"cx", "cy", "r"}) setAttribute(name);
    appendEllipse(steps(), cx, cy, r, r);
}

void Circle::setAttribute(const rt::String& name) {
    if (!reReadLength(*this, getSVG(), name, {{"cx", &cx, true}, {"cy", &cy, true}, {"r", &r, true}}))
        PathBase::setAttribute(name);
}

}  // namespace kestrin::svg::element
