/*
 * Defines the constructors of the shading methods and registers each one with the runtime: its
 * base class, its constructor arguments and their defaults, and the fields and properties scripts
 * can read and write. Only TerrainDiffuseMethod's constructor has logic; it filters and caps the
 * splat textures and pads the tiling list. Texture and method references registered as nullable
 * accept null.
 */
#include "kit3d/materials/methods/ShadingMethods.hpp"

#include "kit3d/library/assets/Asset3DType.hpp"
#include "kit3d/textures/Textures.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace away3d {

// Of the methods in this file, only the effect methods override the asset type.
rt::String EffectMethodBase::get_assetType() const { return rt::String(Asset3DType::EFFECTS_METHOD); }

EnvMapMethod::EnvMapMethod(CubeTextureBase* map, double a) : envMap(map), alpha(a) {}
// The destructors are defined here, where Textures.hpp is included, and not in the header, which
// only forward-declares the texture classes.
EnvMapMethod::~EnvMapMethod() = default;

FogMethod::FogMethod(double minD, double maxD, int color) : minDistance(minD), maxDistance(maxD), fogColor(color) {}

TerrainDiffuseMethod::TerrainDiffuseMethod(const rt::Ref<rt::Array>& splatTextures, Texture2DBase* blending,
                                           const rt::Ref<rt::Array>& tileData)
    : blendingTexture(blending) {
    // Values that are not Texture2DBase are skipped, and textures after the fourth are dropped
    // without error; five textures give splats.size() and numSplattingLayers of 4.
    if (splatTextures)
        for (const auto& v : splatTextures->items())
            if (auto* t = v.as<Texture2DBase>(); t && splats.size() < 4) splats.emplace_back(t);
    // Every item is read with asFloat, however many items there are.
    if (tileData)
        for (const auto& v : tileData->items()) tiling.push_back(v.asFloat());
    // The resize pads with 1.0, one repeat, and cuts anything past the fourth entry; tileData [50,
    // 150] becomes [50, 150, 1, 1], and a null array gives [1, 1, 1, 1]. Tiling always has four
    // entries, even when there are fewer splats.
    tiling.resize(4, 1.0);
}
TerrainDiffuseMethod::~TerrainDiffuseMethod() = default;

FresnelSpecularMethod::FresnelSpecularMethod(bool surface, BasicSpecularMethod* base)
    : basedOnSurface(surface), baseMethod(base) {}

SimpleWaterNormalMethod::SimpleWaterNormalMethod(Texture2DBase* a, Texture2DBase* b)
    : normalMap(a), secondaryNormalMap(b) {}
SimpleWaterNormalMethod::~SimpleWaterNormalMethod() = default;

RT_REGISTER(ShadingMethodBase, "away3d.materials.methods.ShadingMethodBase",
            [](rt::ClassBuilder<ShadingMethodBase>& b) { b.extends<NamedAssetBase>(); });
RT_REGISTER(EffectMethodBase, "away3d.materials.methods.EffectMethodBase",
            [](rt::ClassBuilder<EffectMethodBase>& b) { b.extends<ShadingMethodBase>(); });
RT_REGISTER(EnvMapMethod, "away3d.materials.methods.EnvMapMethod", [](rt::ClassBuilder<EnvMapMethod>& b) {
    // The single default covers only the trailing alpha, so a script may pass the map alone.
    b.extends<EffectMethodBase>()
        .constructor<CubeTextureBase*, double>("envMap, alpha", rt::defaults(1.0))
        .field<&EnvMapMethod::envMap>("envMap", rt::nullable)
        .field<&EnvMapMethod::alpha>("alpha");
});
RT_REGISTER(FogMethod, "away3d.materials.methods.FogMethod", [](rt::ClassBuilder<FogMethod>& b) {
    b.extends<EffectMethodBase>()
        .constructor<double, double, int>("minDistance, maxDistance, fogColor", rt::defaults(0x808080))
        .field<&FogMethod::minDistance>("minDistance")
        .field<&FogMethod::maxDistance>("maxDistance")
        .field<&FogMethod::fogColor>("fogColor");
});
RT_REGISTER(BasicDiffuseMethod, "away3d.materials.methods.BasicDiffuseMethod",
            [](rt::ClassBuilder<BasicDiffuseMethod>& b) { b.extends<ShadingMethodBase>().constructor<>(); });
RT_REGISTER(TerrainDiffuseMethod, "away3d.materials.methods.TerrainDiffuseMethod",
            [](rt::ClassBuilder<TerrainDiffuseMethod>& b) {
                // The tiling vector is exposed under the name tileData, and numSplattingLayers is
                // read-only because it is registered with a getter only.
                b.extends<BasicDiffuseMethod>()
                    .constructor<rt::Ref<rt::Array>, Texture2DBase*, rt::Ref<rt::Array>>(
                        "splatTextures, blending, tileData")
                    .field<&TerrainDiffuseMethod::blendingTexture>("blendingTexture", rt::nullable)
                    .field<&TerrainDiffuseMethod::tiling>("tileData")
                    .property<&TerrainDiffuseMethod::get_numSplattingLayers>("numSplattingLayers");
            });
RT_REGISTER(BasicSpecularMethod, "away3d.materials.methods.BasicSpecularMethod",
            [](rt::ClassBuilder<BasicSpecularMethod>& b) { b.extends<ShadingMethodBase>().constructor<>(); });
RT_REGISTER(FresnelSpecularMethod, "away3d.materials.methods.FresnelSpecularMethod",
            [](rt::ClassBuilder<FresnelSpecularMethod>& b) {
                // Both arguments may be omitted. fresnelPower and normalReflectance are not
                // constructor arguments; they start at 5 and 0.028 and can only be changed as
                // fields afterwards.
                b.extends<BasicSpecularMethod>()
                    .constructor<bool, BasicSpecularMethod*>("basedOnSurface, baseMethod",
                                                             rt::defaults(true, rt::Dynamic()))
                    .field<&FresnelSpecularMethod::basedOnSurface>("basedOnSurface")
                    .field<&FresnelSpecularMethod::baseMethod>("baseMethod", rt::nullable)
                    .field<&FresnelSpecularMethod::fresnelPower>("fresnelPower")
                    .field<&FresnelSpecularMethod::normalReflectance>("normalReflectance");
            });
RT_REGISTER(BasicNormalMethod, "away3d.materials.methods.BasicNormalMethod",
            [](rt::ClassBuilder<BasicNormalMethod>& b) { b.extends<ShadingMethodBase>().constructor<>(); });
RT_REGISTER(SimpleWaterNormalMethod, "away3d.materials.methods.SimpleWaterNormalMethod",
            [](rt::ClassBuilder<SimpleWaterNormalMethod>& b) {
                // The constructor's waveMap1 and waveMap2 become normalMap and secondaryNormalMap.
                // The four offsets start at 0 and are set only through their fields.
                b.extends<BasicNormalMethod>()
                    .constructor<Texture2DBase*, Texture2DBase*>("waveMap1, waveMap2")
                    .field<&SimpleWaterNormalMethod::normalMap>("normalMap", rt::nullable)
                    .field<&SimpleWaterNormalMethod::secondaryNormalMap>("secondaryNormalMap", rt::nullable)
                    .field<&SimpleWaterNormalMethod::water1OffsetX>("water1OffsetX")
                    .field<&SimpleWaterNormalMethod::water1OffsetY>("water1OffsetY")
                    .field<&SimpleWaterNormalMethod::water2OffsetX>("water2OffsetX")
                    .field<&SimpleWaterNormalMethod::water2OffsetY>("water2OffsetY");
            });

}  // namespace away3d
