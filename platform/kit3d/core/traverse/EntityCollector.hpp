#pragma once
// Gathers what one frame draws from a scene: the visible sub-meshes (opaque and blended, with
// their depth from the camera), segment sets, lights and the sky box.
#include <vector>

#include "kit3d/cameras/Camera3D.hpp"

namespace away3d {

class Scene3D;
class Mesh;
class SubMesh;
class MaterialBase;
class SegmentSet;
class SkyBox;
class LightBase;

struct RenderItem {
    Mesh* mesh;
    SubMesh* subMesh;
    MaterialBase* material;
    double depth;  // camera-space z of the mesh's centre
};

class EntityCollector : public rt::Object {
    RT_CLASS(EntityCollector)
public:
    EntityCollector() = default;

    void clear();
    void collect(Scene3D& scene, Camera3D& camera);

    std::vector<RenderItem> opaque;
    std::vector<RenderItem> blended;
    std::vector<SegmentSet*> segmentSets;
    std::vector<LightBase*> lights;
    SkyBox* skyBox = nullptr;
    Camera3D* camera = nullptr;
    int get_numTriangles() const { return numTriangles_; }
    int get_numMeshes() const { return numMeshes_; }
    int get_numLights() const { return int(lights.size()); }

private:
    // Files the node by its kind (one node; the walk over the scene is collect's).
    void take(ObjectContainer3D& node, const geom::Mat4& view);
    int numTriangles_ = 0;
    int numMeshes_ = 0;
    // The collected nodes stay alive while the frame is drawn.
    std::vector<rt::Ref<rt::Object>> held_;
};

}  // namespace away3d
