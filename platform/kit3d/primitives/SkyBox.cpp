/*
 * Gives SkyBox its constructor and skybox asset type, and registers it for scripts as an Entity
 * built from a cube map.
 */
#include "kit3d/primitives/SkyBox.hpp"

#include "kit3d/library/assets/Asset3DType.hpp"
#include "kit3d/textures/Textures.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace away3d {

SkyBox::SkyBox(CubeTextureBase* map) : cubeMap(map) {}
SkyBox::~SkyBox() = default;
rt::String SkyBox::get_assetType() const { return rt::String(Asset3DType::SKYBOX); }

RT_REGISTER(SkyBox, "away3d.primitives.SkyBox", [](rt::ClassBuilder<SkyBox>& b) {
    // The cube map field may be set to null from scripts.
    b.extends<Entity>().constructor<CubeTextureBase*>("cubeMap").field<&SkyBox::cubeMap>("cubeMap", rt::nullable);
});

}  // namespace away3d
