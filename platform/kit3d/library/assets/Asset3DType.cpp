// The kinds an asset reports as assetType.
#include "kit3d/library/assets/Asset3DType.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace away3d {

// Returns a function-local static list, built once on the first call. Six keys, such as SKELETON
// and STATE_TRANSITION, have their text only here and have no static member in C++.
const std::vector<std::pair<const char*, const char*>>& Asset3DType::constants() {
    static const std::vector<std::pair<const char*, const char*>> list = {
        {"EFFECTS_METHOD", EFFECTS_METHOD},
        {"SKYBOX", SKYBOX},
        {"STATE_TRANSITION", "stateTransition"},
        {"TEXTURE_PROJECTOR", "textureProjector"},
        {"ENTITY", ENTITY},
        {"CONTAINER", CONTAINER},
        {"ANIMATOR", ANIMATOR},
        {"LIGHT", LIGHT},
        {"ANIMATION_STATE", "animationState"},
        {"TEXTURE", TEXTURE},
        {"SHADOW_MAP_METHOD", "shadowMapMethod"},
        {"GEOMETRY", GEOMETRY},
        {"MESH", MESH},
        {"SKELETON_POSE", "skeletonPose"},
        {"SKELETON", "skeleton"},
        {"ANIMATION_SET", ANIMATION_SET},
        {"MATERIAL", MATERIAL},
        {"LIGHT_PICKER", LIGHT_PICKER},
        {"SEGMENT_SET", SEGMENT_SET},
        {"CAMERA", CAMERA},
        {"ANIMATION_NODE", ANIMATION_NODE},
    };
    return list;
}

// Each (key, text) pair from constants() becomes a class constant, so script code sees all 21
// kinds.
RT_REGISTER(Asset3DType, "away3d.library.assets.Asset3DType", [](rt::ClassBuilder<Asset3DType>& b) {
    for (const auto& [key, value] : Asset3DType::constants()) b.constant(key, rt::Dynamic(value));
});

}  // namespace away3d
