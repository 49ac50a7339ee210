/*
 * Adding or removing a segment sets or clears the segment's pointer back to this set and then goes
 * through segmentChanged, which bumps version_ and marks the bounds invalid. A reader of version()
 * can compare it with the value it saw last to tell that the segments changed; updateBounds takes
 * the box around every start and end point.
 */
#include "kit3d/entities/SegmentSet.hpp"

#include <algorithm>

#include "kit3d/library/assets/Asset3DType.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace away3d {

SegmentSet::~SegmentSet() { removeAllSegments(); }

void SegmentSet::addSegment(Segment* segment) {
    // A null segment is ignored; the same segment added twice is stored twice.
    if (!segment) return;
    segment->segmentsBase = this;
    segments_.emplace_back(segment);
    segmentChanged();
}

void SegmentSet::removeSegment(Segment* segment) {
    // Only the first entry of a segment stored twice is removed, and its back pointer is cleared
    // even though the other entry stays.
    auto it = std::find_if(segments_.begin(), segments_.end(), [&](const auto& s) { return s.get() == segment; });
    if (it == segments_.end()) return;
    (*it)->segmentsBase = nullptr;
    segments_.erase(it);
    segmentChanged();
}

void SegmentSet::removeAllSegments() {
    for (auto& s : segments_) s->segmentsBase = nullptr;
    segments_.clear();
    segmentChanged();
}

rt::Ref<Segment> SegmentSet::getSegment(int index) const {
    // Out-of-range indices, negative ones included, give null instead of failing.
    return index >= 0 && size_t(index) < segments_.size() ? segments_[size_t(index)] : nullptr;
}

void SegmentSet::segmentChanged() {
    ++version_;
    invalidateBounds();
}

void SegmentSet::updateBounds() {
    // With no segments the volume is made empty.
    if (segments_.empty()) return boundsObject().nullify();
    // Seeding with the first start point avoids starting from infinities; e.g. segments
    // (0,0,0)-(1,2,0) and (-1,5,3)-(0,0,0) give the box (-1,0,0) to (1,5,3).
    geom::Vec3 lo = segments_[0]->start, hi = lo;
    for (const auto& s : segments_)
        for (const geom::Vec3& p : {s->start, s->end}) {
            lo.x = std::min(lo.x, p.x), lo.y = std::min(lo.y, p.y), lo.z = std::min(lo.z, p.z);
            hi.x = std::max(hi.x, p.x), hi.y = std::max(hi.y, p.y), hi.z = std::max(hi.z, p.z);
        }
    boundsObject().fromExtremes(lo.x, lo.y, lo.z, hi.x, hi.y, hi.z);
}

rt::String SegmentSet::get_assetType() const { return rt::String(Asset3DType::SEGMENT_SET); }

RT_REGISTER(SegmentSet, "away3d.entities.SegmentSet", [](rt::ClassBuilder<SegmentSet>& b) {
    b.extends<Entity>()
        .constructor<>()
        .method<&SegmentSet::addSegment>("addSegment(segment)")
        .method<&SegmentSet::removeSegment>("removeSegment(segment)")
        .method<&SegmentSet::removeAllSegments>("removeAllSegments")
        .method<&SegmentSet::getSegment>("getSegment(index)")
        .property<&SegmentSet::get_numSegments>("numSegments");
});

}  // namespace away3d
