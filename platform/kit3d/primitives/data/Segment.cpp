/*
 * Builds segments from optional Vector3D points, copying each given point into a plain vector, and
 * tells the holding segment set whenever start or end is set. Both classes are registered for
 * scripts with the same colour and thickness defaults as the C++ constructors.
 */
#include "kit3d/primitives/data/Segment.hpp"

#include "kit3d/entities/SegmentSet.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace away3d {

Segment::Segment(const nme::Vector3D* s, const nme::Vector3D* e, const nme::Vector3D* a, int sc, int ec, double t)
    : startColor(sc), endColor(ec), thickness(t) {
    if (s) start = s->vec();
    if (e) end = e->vec();
    // Only a given anchor sets hasAnchor, so a null anchor leaves the segment straight.
    if (a) anchor = a->vec(), hasAnchor = true;
}

void Segment::set_start(const nme::Vector3D* v) {
    if (v) start = v->vec();
    // The set is told even when v is null and nothing moved; segmentsBase starts null, so a
    // segment outside any set tells no one.
    if (segmentsBase) segmentsBase->segmentChanged();
}

void Segment::set_end(const nme::Vector3D* v) {
    if (v) end = v->vec();
    if (segmentsBase) segmentsBase->segmentChanged();
}

// Passing no anchor keeps hasAnchor false.
LineSegment::LineSegment(const nme::Vector3D* s, const nme::Vector3D* e, int sc, int ec, double t)
    : Segment(s, e, nullptr, sc, ec, t) {}

RT_REGISTER(Segment, "away3d.primitives.data.Segment", [](rt::ClassBuilder<Segment>& b) {
    b.constructor<const nme::Vector3D*, const nme::Vector3D*, const nme::Vector3D*, int, int, double>(
         "start, end, anchor, startColor, endColor, thickness", rt::defaults(0x333333, 0x333333, 1.0))
        .property<&Segment::get_start, &Segment::set_start>("start")
        .property<&Segment::get_end, &Segment::set_end>("end")
        .field<&Segment::startColor>("startColor")
        .field<&Segment::endColor>("endColor")
        .field<&Segment::thickness>("thickness");
});

RT_REGISTER(LineSegment, "away3d.primitives.LineSegment", [](rt::ClassBuilder<LineSegment>& b) {
    b.extends<Segment>().constructor<const nme::Vector3D*, const nme::Vector3D*, int, int, double>(
        "start, end, startColor, endColor, thickness", rt::defaults(0x333333, 0x333333, 1.0));
});

}  // namespace away3d
