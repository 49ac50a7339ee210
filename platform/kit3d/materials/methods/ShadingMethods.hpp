#pragma once
// Shading methods: pieces a material's shader is built from. The basic diffuse, specular and
// normal methods are what every lit material has; the others replace one of them (water
// normals, terrain splatting, fresnel specular) or are added as effects (environment map,
// fog). The renderer reads their settings when it builds and feeds the shader.
#include <vector>

#include "kit3d/library/assets/NamedAssetBase.hpp"
#include "runtime/core/Containers.hpp"

namespace away3d {

class Texture2DBase;
class CubeTextureBase;

class ShadingMethodBase : public NamedAssetBase {
    RT_CLASS(ShadingMethodBase)
public:
    ShadingMethodBase() = default;
};

class EffectMethodBase : public ShadingMethodBase {
    RT_CLASS(EffectMethodBase)
public:
    EffectMethodBase() = default;
    rt::String get_assetType() const override;
};

class EnvMapMethod : public EffectMethodBase {
    RT_CLASS(EnvMapMethod)
public:
    EnvMapMethod(CubeTextureBase* envMap, double alpha = 1);
    ~EnvMapMethod() override;
    rt::Ref<CubeTextureBase> envMap;
    double alpha;
};

class FogMethod : public EffectMethodBase {
    RT_CLASS(FogMethod)
public:
    FogMethod(double minDistance, double maxDistance, int fogColor = 0x808080);
    double minDistance, maxDistance;
    int fogColor;
};

class BasicDiffuseMethod : public ShadingMethodBase {
    RT_CLASS(BasicDiffuseMethod)
public:
    BasicDiffuseMethod() = default;
};

class TerrainDiffuseMethod : public BasicDiffuseMethod {
    RT_CLASS(TerrainDiffuseMethod)
public:
    // Up to four splat textures, mixed by the red, green, blue and alpha of the blending
    // texture, each repeated tiling[i] times across the surface.
    TerrainDiffuseMethod(const rt::Ref<rt::Array>& splatTextures, Texture2DBase* blendingTexture,
                         const rt::Ref<rt::Array>& tileData);
    ~TerrainDiffuseMethod() override;
    std::vector<rt::Ref<Texture2DBase>> splats;
    rt::Ref<Texture2DBase> blendingTexture;
    std::vector<double> tiling;
    int get_numSplattingLayers() const { return int(splats.size()); }
};

class BasicSpecularMethod : public ShadingMethodBase {
    RT_CLASS(BasicSpecularMethod)
public:
    BasicSpecularMethod() = default;
};

class FresnelSpecularMethod : public BasicSpecularMethod {
    RT_CLASS(FresnelSpecularMethod)
public:
    FresnelSpecularMethod(bool basedOnSurface = true, BasicSpecularMethod* baseMethod = nullptr);
    bool basedOnSurface;
    rt::Ref<BasicSpecularMethod> baseMethod;
    double fresnelPower = 5;
    double normalReflectance = 0.028;
};

class BasicNormalMethod : public ShadingMethodBase {
    RT_CLASS(BasicNormalMethod)
public:
    BasicNormalMethod() = default;
};

class SimpleWaterNormalMethod : public BasicNormalMethod {
    RT_CLASS(SimpleWaterNormalMethod)
public:
    SimpleWaterNormalMethod(Texture2DBase* waveMap1, Texture2DBase* waveMap2);
    ~SimpleWaterNormalMethod() override;
    rt::Ref<Texture2DBase> normalMap;
    rt::Ref<Texture2DBase> secondaryNormalMap;
    double water1OffsetX = 0, water1OffsetY = 0, water2OffsetX = 0, water2OffsetY = 0;
};

}  // namespace away3d
