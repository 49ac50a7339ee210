#pragma once
// The seven basic shapes. Each reads its geometry in load and turns it into path segments;
// setAttribute re-reads one changed number or text and rebuilds nothing until the next load.
#include <array>

#include "svg/element/LoadSteps.hpp"
#include "svg/element/PathBase.hpp"

namespace kestrin::svg::element {

class Rect : public PathBase {
    RT_CLASS(Rect)
public:
    Rect(ElementDocument& svg, DOMElement* dom);
    double x = 0, y = 0, width = 0, height = 0, rx = 0, ry = 0;
    void load() override;
    void setAttribute(const rt::String& name) override;
    rt::Dynamic getDOMX() override;
    rt::Dynamic getDOMY() override;
    rt::Dynamic getDOMWidth() override;
    rt::Dynamic getDOMHeight() override;

private:
    std::array<Length, 6> lengths();
};

// Polyline and Polygon: the "points" attribute read as "M" + points (+ "z" for a polygon).
class Polyline : public PathBase {
    RT_CLASS(Polyline)
public:
    Polyline(ElementDocument& svg, DOMElement* dom);
    rt::String points;
    void load() override;
    void setAttribute(const rt::String& name) override;
    virtual rt::String readPoints() const;
};

class Polygon : public Polyline {
    RT_CLASS(Polygon)
public:
    Polygon(ElementDocument& svg, DOMElement* dom);
    rt::String readPoints() const override;
};

class Path : public PathBase {
    RT_CLASS(Path)
public:
    Path(ElementDocument& svg, DOMElement* dom);
    rt::String d;
    void load() override;
    void setAttribute(const rt::String& name) override;
};

class Line : public PathBase {
    RT_CLASS(Line)
public:
    Line(ElementDocument& svg, DOMElement* dom);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    void load() override;
    void setAttribute(const rt::String& name) override;

private:
    std::array<Length, 4> lengths();
};

class Ellipse : public PathBase {
    RT_CLASS(Ellipse)
public:
    Ellipse(ElementDocument& svg, DOMElement* dom);
    double cx = 0, cy = 0, rx = 0, ry = 0;
    void load() override;
    void setAttribute(const rt::String& name) override;

private:
    std::array<Length, 4> lengths();
};

class Circle : public PathBase {
    RT_CLASS(Circle)
public:
    Circle(ElementDocument& svg, DOMElement* dom);
    double cx = 0, cy = 0, r = 0;
    void load() override;
    void setAttribute(const rt::String& name) override;
};

// The outline of an ellipse: a move and one quadratic segment per octant.
void appendEllipse(PathSteps& out, double cx, double cy, double rx, double ry);

}  // namespace kestrin::svg::element
