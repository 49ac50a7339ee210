#pragma once
// Light sources: a colour split into ambient, diffuse and specular strengths. Directional
// lights shine along their direction, point lights from their place, fading between radius
// and fallOff; light probes light with cube maps.
#include "kit3d/entities/Entity.hpp"

namespace away3d {

class CubeTextureBase;

class LightBase : public Entity {
    RT_CLASS(LightBase)
public:
    LightBase() { castsShadows = false; }

    int color = 0xffffff;
    double ambient = 0;
    int ambientColor = 0xffffff;
    double diffuse = 1;
    double specular = 1;
    rt::String get_assetType() const override;
};

class DirectionalLight : public LightBase {
    RT_CLASS(DirectionalLight)
public:
    DirectionalLight(double xDir = 0, double yDir = -1, double zDir = 1);
    rt::Ref<nme::Vector3D> get_direction() const { return rt::make<nme::Vector3D>(direction_); }
    void set_direction(const nme::Vector3D* d);
    // The direction in the scene, unit length.
    geom::Vec3 sceneDirection();
    rt::Ref<nme::Vector3D> get_sceneDirection() { return rt::make<nme::Vector3D>(sceneDirection()); }

private:
    geom::Vec3 direction_;
};

class PointLight : public LightBase {
    RT_CLASS(PointLight)
public:
    PointLight() = default;
    double radius = 90000;
    double fallOff = 100000;
};

class LightProbe : public LightBase {
    RT_CLASS(LightProbe)
public:
    LightProbe(CubeTextureBase* diffuseMap, CubeTextureBase* specularMap);
    ~LightProbe() override;
    rt::Ref<CubeTextureBase> diffuseMap;
    rt::Ref<CubeTextureBase> specularMap;
};

}  // namespace away3d
