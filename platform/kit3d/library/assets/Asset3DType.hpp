/*
 * Holds the asset kind texts as compile-time string constants that C++ code can compare with what
 * assets return from get_assetType. The same texts, and more kinds besides, reach the script
 * through constants() when the class is registered. Nothing is ever instantiated; the class only
 * groups names.
 */
#pragma once
// The asset kinds, as the texts assets report and Asset3DEvent carries.
#include <utility>
#include <vector>

#include "runtime/core/Object.hpp"

namespace away3d {

class Asset3DType : public rt::Object {
    RT_CLASS(Asset3DType)
public:
    static constexpr const char* EFFECTS_METHOD = "effectsMethod";
    static constexpr const char* SKYBOX = "skybox";
    static constexpr const char* ENTITY = "entity";
    static constexpr const char* CONTAINER = "container";
    static constexpr const char* ANIMATOR = "animator";
    static constexpr const char* LIGHT = "light";
    static constexpr const char* TEXTURE = "texture";
    static constexpr const char* GEOMETRY = "geometry";
    static constexpr const char* MESH = "mesh";
    static constexpr const char* ANIMATION_SET = "animationSet";
    static constexpr const char* MATERIAL = "material";
    static constexpr const char* LIGHT_PICKER = "lightPicker";
    static constexpr const char* SEGMENT_SET = "segmentSet";
    static constexpr const char* CAMERA = "camera";
    static constexpr const char* ANIMATION_NODE = "animationNode";

    // Every constant as (key, text), in the kit's order.
    static const std::vector<std::pair<const char*, const char*>>& constants();
};

}  // namespace away3d
