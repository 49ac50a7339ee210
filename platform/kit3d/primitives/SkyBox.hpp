#pragma once
// A cube map drawn behind everything else, around the camera wherever it stands.
#include "kit3d/entities/Entity.hpp"

namespace away3d {

class CubeTextureBase;

class SkyBox : public Entity {
    RT_CLASS(SkyBox)
public:
    explicit SkyBox(CubeTextureBase* cubeMap = nullptr);
    ~SkyBox() override;
    rt::Ref<CubeTextureBase> cubeMap;
    rt::String get_assetType() const override;
};

}  // namespace away3d
