#pragma once
// A line from start to end in the space of its segment set, coloured from start to end, and
// `thickness` pixels wide on screen. A LineSegment is a straight one; an anchor makes a curve.
#include "kit/geom/Vector3D.hpp"

namespace away3d {

class SegmentSet;

class Segment : public rt::Object {
    RT_CLASS(Segment)
public:
    Segment(const nme::Vector3D* start, const nme::Vector3D* end, const nme::Vector3D* anchor,
            int startColor = 0x333333, int endColor = 0x333333, double thickness = 1);
    nme::geom::Vec3 start, end, anchor;
    bool hasAnchor = false;
    int startColor, endColor;
    double thickness;
    SegmentSet* segmentsBase = nullptr;  // weak: the set that holds it

    rt::Ref<nme::Vector3D> get_start() const { return rt::make<nme::Vector3D>(start); }
    void set_start(const nme::Vector3D* v);
    rt::Ref<nme::Vector3D> get_end() const { return rt::make<nme::Vector3D>(end); }
    void set_end(const nme::Vector3D* v);
};

class LineSegment : public Segment {
    RT_CLASS(LineSegment)
public:
    LineSegment(const nme::Vector3D* start, const nme::Vector3D* end, int startColor = 0x333333,
                int endColor = 0x333333, double thickness = 1);
};

}  // namespace away3d
