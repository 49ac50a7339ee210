// Script registration of the shapes.
#include "svg/element/ElementReflection.hpp"
#include "svg/element/Shapes.hpp"

namespace kestrin::svg::element {

RT_REGISTER(PathBase, "format.svg.element.PathBase", [](rt::ClassBuilder<PathBase>& b) {
    // fill, stroke_colour, stroke_caps and joint_style go through converters. Caps and joints show
    // as names from the gfx tables and are stored as the index indexOf finds. Reading segments
    // calls segments(), which makes the segment objects the outline until the next load, and
    // writing it calls setSegments.
    b.extends<DisplayEventElement>()
        .field<&PathBase::font_size>("font_size")
        .property(
            "fill", [](PathBase& p) { return p.fill.toDynamic(); },
            [](PathBase& p, const rt::Dynamic& v) { p.fill = fillFrom(v); })
        .field<&PathBase::alpha>("alpha")
        .field<&PathBase::fill_alpha>("fill_alpha")
        .field<&PathBase::stroke_alpha>("stroke_alpha")
        .property(
            "stroke_colour", [](PathBase& p) { return colourValue(p.stroke_colour); },
            [](PathBase& p, const rt::Dynamic& v) { p.stroke_colour = colourFrom(v); })
        .field<&PathBase::stroke_width>("stroke_width")
        .property(
            "stroke_caps", [](PathBase& p) { return gfx::capsStyles.nameOf(p.stroke_caps); },
            [](PathBase& p, const rt::Dynamic& v) { p.stroke_caps = gfx::capsStyles.indexOf(v); })
        .property(
            "joint_style", [](PathBase& p) { return gfx::jointStyles.nameOf(p.joint_style); },
            [](PathBase& p, const rt::Dynamic& v) { p.joint_style = gfx::jointStyles.indexOf(v); })
        .field<&PathBase::miter_limit>("miter_limit")
        .property<&PathBase::segments, &PathBase::setSegments>("segments")
        .method<&PathBase::load>("load")
        .method<&PathBase::setAttribute>("setAttribute(name)");
});

// Each geometry field is registered with fieldWithGetter; Rect also gets four argument-less getDOM
// methods that return getDOMFloatValue's result for the stored value and its attribute name.
RT_REGISTER(Rect, "format.svg.element.Rect", [](rt::ClassBuilder<Rect>& b) {
    b.extends<PathBase>();
    fieldWithGetter<&Rect::x>(b, "x");
    fieldWithGetter<&Rect::y>(b, "y");
    fieldWithGetter<&Rect::width>(b, "width");
    fieldWithGetter<&Rect::height>(b, "height");
    fieldWithGetter<&Rect::rx>(b, "rx");
    fieldWithGetter<&Rect::ry>(b, "ry");
    b.method("getDOMX", 0, [](Rect& r, rt::Args) { return r.getDOMX(); })
        .method("getDOMY", 0, [](Rect& r, rt::Args) { return r.getDOMY(); })
        .method("getDOMWidth", 0, [](Rect& r, rt::Args) { return r.getDOMWidth(); })
        .method("getDOMHeight", 0, [](Rect& r, rt::Args) { return r.getDOMHeight(); });
});

// readPoints gives "M" followed by the raw points text, the path data load draws, not parsed
// points.
RT_REGISTER(Polyline, "format.svg.element.Polyline", [](rt::ClassBuilder<Polyline>& b) {
    b.extends<PathBase>();
    fieldWithGetter<&Polyline::points>(b, "points");
    b.method<&Polyline::readPoints>("readPoints");
});

// Polygon registers nothing of its own and takes Polyline's script members.
RT_REGISTER(Polygon, "format.svg.element.Polygon", [](rt::ClassBuilder<Polygon>& b) { b.extends<Polyline>(); });

// d holds the raw attribute text; setAttribute("d") updates it, but only load passes it to
// setPathData.
RT_REGISTER(Path, "format.svg.element.Path", [](rt::ClassBuilder<Path>& b) {
    b.extends<PathBase>();
    fieldWithGetter<&Path::d>(b, "d");
});

// A line's four lengths are turned into path text at load, so its outline is parsed like a path's.
RT_REGISTER(Line, "format.svg.element.Line", [](rt::ClassBuilder<Line>& b) {
    b.extends<PathBase>();
    fieldWithGetter<&Line::x1>(b, "x1");
    fieldWithGetter<&Line::y1>(b, "y1");
    fieldWithGetter<&Line::x2>(b, "x2");
    fieldWithGetter<&Line::y2>(b, "y2");
});

RT_REGISTER(Ellipse, "format.svg.element.Ellipse", [](rt::ClassBuilder<Ellipse>& b) {
    b.extends<PathBase>();
    fieldWithGetter<&Ellipse::cx>(b, "cx");
    fieldWithGetter<&Ellipse::cy>(b, "cy");
    fieldWithGetter<&Ellipse::rx>(b, "rx");
    fieldWithGetter<&Ellipse::ry>(b, "ry");
});

// A circle has the one radius r and is drawn as an ellipse whose two radii are both r.
RT_REGISTER(Circle, "format.svg.element.Circle", [](rt::ClassBuilder<Circle>& b) {
    b.extends<PathBase>();
    fieldWithGetter<&Circle::cx>(b, "cx");
    fieldWithGetter<&Circle::cy>(b, "cy");
    fieldWithGetter<&Circle::r>(b, "r");
});

}  // namespace kestrin::svg::element
