#pragma once
// Materials: how a surface looks. Every material shades with Phong lighting (ambient, diffuse,
// specular with gloss) from the lights of its light picker, or shows its colour unlit when it
// has none. Colour materials have one colour; texture materials sample a texture. Methods
// change parts of the shading or add effects.
#include <vector>

#include "kit3d/library/assets/NamedAssetBase.hpp"
#include "kit3d/materials/methods/ShadingMethods.hpp"
#include "runtime/core/Containers.hpp"

namespace away3d {

class LightPickerBase;
class Texture2DBase;

class MaterialBase : public NamedAssetBase {
    RT_CLASS(MaterialBase)
public:
    MaterialBase();
    ~MaterialBase() override;

    bool bothSides = false;
    rt::String blendMode = rt::String("normal");  // "normal", "add", "multiply", "alpha", "layer"
    rt::Ref<LightPickerBase> lightPicker;
    bool smooth = true;
    bool repeat = false;
    bool mipmap = true;
    rt::Dynamic anisotropy;

    // Phong terms.
    double ambient = 1;
    int ambientColor = 0xffffff;
    double specular = 1;
    double gloss = 50;
    int specularColor = 0xffffff;

    // The base colour: `color` and `alpha`, or the texture's pixels times `alpha`.
    int color = 0xffffff;
    double alpha = 1;
    rt::Ref<Texture2DBase> texture;
    rt::Ref<Texture2DBase> normalMap;
    rt::Ref<Texture2DBase> specularMap;
    double alphaThreshold = 0;

    rt::Ref<BasicDiffuseMethod> diffuseMethod;
    rt::Ref<BasicSpecularMethod> specularMethod;
    rt::Ref<BasicNormalMethod> normalMethod;
    void addMethod(EffectMethodBase* method);
    void removeMethod(EffectMethodBase* method);
    bool hasMethod(EffectMethodBase* method) const;
    int get_numMethods() const { return int(methods_.size()); }
    rt::Ref<EffectMethodBase> getMethodAt(int index) const;
    const std::vector<rt::Ref<EffectMethodBase>>& methods() const { return methods_; }

    bool requiresBlending() const;
    rt::String get_assetType() const override;

protected:
    void useTexture(Texture2DBase* texture, bool smooth, bool repeat, bool mipmap, const rt::Dynamic& anisotropy);

private:
    std::vector<rt::Ref<EffectMethodBase>> methods_;
};

class SinglePassMaterialBase : public MaterialBase {
    RT_CLASS(SinglePassMaterialBase)
public:
    SinglePassMaterialBase() = default;
};

class MultiPassMaterialBase : public MaterialBase {
    RT_CLASS(MultiPassMaterialBase)
public:
    MultiPassMaterialBase() = default;
};

class ColorMaterial : public SinglePassMaterialBase {
    RT_CLASS(ColorMaterial)
public:
    ColorMaterial(int color = 0xcccccc, double alpha = 1);
};

class TextureMaterial : public SinglePassMaterialBase {
    RT_CLASS(TextureMaterial)
public:
    TextureMaterial(Texture2DBase* texture = nullptr, bool smooth = true, bool repeat = false, bool mipmap = true,
                    const rt::Dynamic& anisotropy = rt::Dynamic());
};

class TextureMultiPassMaterial : public MultiPassMaterialBase {
    RT_CLASS(TextureMultiPassMaterial)
public:
    TextureMultiPassMaterial(Texture2DBase* texture = nullptr, bool smooth = true, bool repeat = false,
                             bool mipmap = true, const rt::Dynamic& anisotropy = rt::Dynamic());
};

}  // namespace away3d
