#pragma once
// Orders a frame's sub-meshes: opaque ones by material (fewer program switches) and then
// front to back, blended ones back to front so that what is behind shows through.
#include "kit3d/core/traverse/EntityCollector.hpp"

namespace away3d {

class RenderableMergeSort : public rt::Object {
    RT_CLASS(RenderableMergeSort)
public:
    RenderableMergeSort() = default;
    void sort(EntityCollector* collector) {
        if (collector) order(*collector);
    }
    static void order(EntityCollector& collector);
};

}  // namespace away3d
