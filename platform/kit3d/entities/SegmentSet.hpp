#pragma once
// Lines drawn in a scene: a list of segments in the set's own space.
#include <vector>

#include "kit3d/entities/Entity.hpp"
#include "kit3d/primitives/data/Segment.hpp"

namespace away3d {

class SegmentSet : public Entity {
    RT_CLASS(SegmentSet)
public:
    SegmentSet() = default;
    ~SegmentSet() override;
    void addSegment(Segment* segment);
    void removeSegment(Segment* segment);
    void removeAllSegments();
    rt::Ref<Segment> getSegment(int index) const;
    int get_numSegments() const { return int(segments_.size()); }
    const std::vector<rt::Ref<Segment>>& segments() const { return segments_; }
    void segmentChanged();
    uint64_t version() const { return version_; }
    rt::Ref<rt::Object> gpuCache;  // kept by the renderer
    rt::String get_assetType() const override;

protected:
    void updateBounds() override;

private:
    std::vector<rt::Ref<Segment>> segments_;
    uint64_t version_ = 1;
};

}  // namespace away3d
