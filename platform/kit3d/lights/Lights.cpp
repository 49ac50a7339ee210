/*
 * Gives every light the LIGHT asset kind and keeps a directional light's direction in the light's
 * own space. A scene direction is computed from it on each request. The registrations give the
 * script the light's colour and strength fields, with the constructor defaults.
 */
#include "kit3d/lights/Lights.hpp"

#include "kit3d/library/assets/Asset3DType.hpp"
#include "kit3d/textures/Textures.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace away3d {

rt::String LightBase::get_assetType() const { return rt::String(Asset3DType::LIGHT); }

// w is 0, so the vector is treated as a direction and not a point.
DirectionalLight::DirectionalLight(double xDir, double yDir, double zDir) : direction_{xDir, yDir, zDir, 0} {}

// A null vector leaves the direction as it was. The components are taken at once, so later changes
// to d do not affect the light.
void DirectionalLight::set_direction(const nme::Vector3D* d) {
    if (d) direction_ = geom::Vec3{d->x, d->y, d->z, 0};
}

// The direction is moved into the scene by the scene transform, then normalized. With an identity
// transform, the default (0, -1, 1) becomes about (0, -0.707, 0.707).
geom::Vec3 DirectionalLight::sceneDirection() { return normalized(sceneTransform().transformDelta(direction_)); }

LightProbe::LightProbe(CubeTextureBase* diffuse, CubeTextureBase* specular)
    : diffuseMap(diffuse), specularMap(specular) {}
LightProbe::~LightProbe() = default;

RT_REGISTER(LightBase, "away3d.lights.LightBase", [](rt::ClassBuilder<LightBase>& b) {
    b.extends<Entity>()
        .constructor<>()
        .field<&LightBase::color>("color")
        .field<&LightBase::ambient>("ambient")
        .field<&LightBase::ambientColor>("ambientColor")
        .field<&LightBase::diffuse>("diffuse")
        .field<&LightBase::specular>("specular");
});

RT_REGISTER(DirectionalLight, "away3d.lights.DirectionalLight", [](rt::ClassBuilder<DirectionalLight>& b) {
    b.extends<LightBase>()
        .constructor<double, double, double>("xDir, yDir, zDir", rt::defaults(0.0, -1.0, 1.0))
        .property<&DirectionalLight::get_direction, &DirectionalLight::set_direction>("direction")
        .property<&DirectionalLight::get_sceneDirection>("sceneDirection");
});

RT_REGISTER(PointLight, "away3d.lights.PointLight", [](rt::ClassBuilder<PointLight>& b) {
    b.extends<LightBase>().constructor<>().field<&PointLight::radius>("radius").field<&PointLight::fallOff>("fallOff");
});

RT_REGISTER(LightProbe, "away3d.lights.LightProbe", [](rt::ClassBuilder<LightProbe>& b) {
    b.extends<LightBase>()
        .constructor<CubeTextureBase*, CubeTextureBase*>("diffuseMap, specularMap")
        .field<&LightProbe::diffuseMap>("diffuseMap", rt::nullable)
        .field<&LightProbe::specularMap>("specularMap", rt::nullable);
});

}  // namespace away3d
