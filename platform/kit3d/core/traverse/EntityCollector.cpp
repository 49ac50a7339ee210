/*
 * Fills the collector for one frame. collect empties every list and walks the scene from its root,
 * and take files each visible node by its kind, putting each sub-mesh into the opaque or blended
 * list with its mesh's camera-space depth. The lists hold raw pointers, so held_ keeps a reference
 * to the camera and to every collected node until the next clear.
 */
#include "kit3d/core/traverse/EntityCollector.hpp"

#include "kit3d/containers/Scene3D.hpp"
#include "kit3d/containers/SceneWalk.hpp"
#include "kit3d/entities/Mesh.hpp"
#include "kit3d/entities/SegmentSet.hpp"
#include "kit3d/lights/Lights.hpp"
#include "kit3d/materials/MaterialBase.hpp"
#include "kit3d/primitives/SkyBox.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace away3d {

void EntityCollector::clear() {
    // held_ is emptied together with the raw-pointer lists, so no list outlives the references
    // behind it.
    opaque.clear(), blended.clear(), segmentSets.clear(), lights.clear(), held_.clear();
    skyBox = nullptr;
    camera = nullptr;
    numTriangles_ = numMeshes_ = 0;
}

void EntityCollector::collect(Scene3D& scene, Camera3D& cam) {
    clear();
    camera = &cam;
    // The camera is held like the nodes, since camera is a raw pointer too.
    held_.emplace_back(&cam);
    const geom::Mat4 view = cam.inverseSceneTransform();
    walkScene(scene.root(), 0, [&](ObjectContainer3D& node, int, int*) {
        if (!node.visible) return false;
        take(node, view);
        return true;
    });
}

void EntityCollector::take(ObjectContainer3D& node, const geom::Mat4& view) {
    if (auto* mesh = dynamic_cast<Mesh*>(&node)) {
        geom::Vec3 lo, hi;
        mesh->sceneBounds(&lo, &hi);
        // Centre of the scene-space box, with w = 1 so the view matrix applies its translation;
        // e.g. bounds (0,0,0) to (2,4,6) give (1,2,3).
        const geom::Vec3 centre{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2, 1};
        // All sub-meshes of one mesh share this depth, so the sort orders whole meshes, not their
        // parts.
        const double depth = view.transform(centre).z;
        held_.emplace_back(mesh);
        ++numMeshes_;
        for (const auto& sub : mesh->subMeshes()) {
            MaterialBase* m = sub->effectiveMaterial();
            // A sub-mesh with no material at all, on itself or its mesh, goes to the opaque list.
            RenderItem item{mesh, sub.get(), m, depth};
            (m && m->requiresBlending() ? blended : opaque).push_back(item);
            // Triangles are counted for every collected sub-mesh, opaque or blended alike.
            numTriangles_ += sub->subGeometry->get_numTriangles();
        }
    } else if (auto* sky = dynamic_cast<SkyBox*>(&node)) {
        // Only one sky box is kept: a later one in walk order replaces an earlier one.
        skyBox = sky;
        held_.emplace_back(sky);
    } else if (auto* segments = dynamic_cast<SegmentSet*>(&node)) {
        segmentSets.push_back(segments);
        held_.emplace_back(segments);
    } else if (auto* light = dynamic_cast<LightBase*>(&node)) {
        lights.push_back(light);
        held_.emplace_back(light);
    }
}

RT_REGISTER(EntityCollector, "away3d.core.traverse.EntityCollector", [](rt::ClassBuilder<EntityCollector>& b) {
    b.constructor<>()
        .method<&EntityCollector::clear>("clear")
        .property<&EntityCollector::get_numTriangles>("numTriangles")
        .property<&EntityCollector::get_numMeshes>("numMeshes")
        .property<&EntityCollector::get_numLights>("numLights");
});

}  // namespace away3d
