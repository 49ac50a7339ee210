/*
 * Implements the material base and its colour and texture subclasses, and registers them for
 * scripts. Each material starts with its own basic diffuse, specular and normal methods and a
 * default anisotropy. Subclass constructors set colour or texture through the shared fields and
 * useTexture. Extra effect methods are kept in an ordered list without duplicates.
 */
#include "kit3d/materials/MaterialBase.hpp"

#include <algorithm>

#include "kit3d/library/assets/Asset3DType.hpp"
#include "kit3d/materials/lightpickers/StaticLightPicker.hpp"
#include "kit3d/textures/Textures.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace away3d {

MaterialBase::MaterialBase()
    : diffuseMethod(rt::make<BasicDiffuseMethod>()),
      specularMethod(rt::make<BasicSpecularMethod>()),
      normalMethod(rt::make<BasicNormalMethod>()) {
    anisotropy = nme::kitEnumValue(anisotropyClass(), 1);  // ANISOTROPIC2X
}

MaterialBase::~MaterialBase() = default;

void MaterialBase::addMethod(EffectMethodBase* method) {
    // Null and already present methods are ignored, so each method appears once, in the order it
    // was added.
    if (method && !hasMethod(method)) methods_.emplace_back(method);
}

void MaterialBase::removeMethod(EffectMethodBase* method) {
    // Removes by identity; a method that isn't listed leaves the list unchanged.
    std::erase_if(methods_, [&](const auto& m) { return m.get() == method; });
}

bool MaterialBase::hasMethod(EffectMethodBase* method) const {
    return std::any_of(methods_.begin(), methods_.end(), [&](const auto& m) { return m.get() == method; });
}

rt::Ref<EffectMethodBase> MaterialBase::getMethodAt(int index) const {
    // An out-of-range index, negative ones included, gives null.
    return index >= 0 && size_t(index) < methods_.size() ? methods_[size_t(index)] : nullptr;
}

bool MaterialBase::requiresBlending() const { return alpha < 1 || blendMode != "normal"; }

rt::String MaterialBase::get_assetType() const { return rt::String(Asset3DType::MATERIAL); }

void MaterialBase::useTexture(Texture2DBase* t, bool s, bool r, bool m, const rt::Dynamic& a) {
    texture = rt::Ref<Texture2DBase>(t);
    smooth = s, repeat = r, mipmap = m;
    // A null anisotropy keeps the current value, which for a new material is the one set in the
    // base constructor.
    if (!a.isNull()) anisotropy = a;
}

ColorMaterial::ColorMaterial(int c, double a) {
    // Only the low 24 bits are kept, so 0x80ff0000 becomes 0xff0000; alpha is clamped, so 1.5
    // becomes 1.
    color = c & 0xffffff;
    alpha = std::clamp(a, 0.0, 1.0);
}

TextureMaterial::TextureMaterial(Texture2DBase* t, bool s, bool r, bool m, const rt::Dynamic& a) {
    useTexture(t, s, r, m, a);
}

TextureMultiPassMaterial::TextureMultiPassMaterial(Texture2DBase* t, bool s, bool r, bool m, const rt::Dynamic& a) {
    useTexture(t, s, r, m, a);
}

RT_REGISTER(MaterialBase, "away3d.materials.MaterialBase", [](rt::ClassBuilder<MaterialBase>& b) {
    b.extends<NamedAssetBase>()
        .field<&MaterialBase::bothSides>("bothSides")
        .field<&MaterialBase::blendMode>("blendMode")
        .field<&MaterialBase::lightPicker>("lightPicker", rt::nullable)
        .field<&MaterialBase::smooth>("smooth")
        .field<&MaterialBase::repeat>("repeat")
        .field<&MaterialBase::mipmap>("mipmap")
        .field<&MaterialBase::anisotropy>("anisotropy")
        .field<&MaterialBase::ambient>("ambient")
        .field<&MaterialBase::ambientColor>("ambientColor")
        .field<&MaterialBase::specular>("specular")
        .field<&MaterialBase::gloss>("gloss")
        .field<&MaterialBase::specularColor>("specularColor")
        .field<&MaterialBase::alpha>("alpha")
        .field<&MaterialBase::alphaThreshold>("alphaThreshold")
        .field<&MaterialBase::normalMap>("normalMap", rt::nullable)
        .field<&MaterialBase::specularMap>("specularMap", rt::nullable)
        .field<&MaterialBase::diffuseMethod>("diffuseMethod", rt::nullable)
        .field<&MaterialBase::specularMethod>("specularMethod", rt::nullable)
        .field<&MaterialBase::normalMethod>("normalMethod", rt::nullable)
        .method<&MaterialBase::addMethod>("addMethod(method)")
        .method<&MaterialBase::removeMethod>("removeMethod(method)")
        .method<&MaterialBase::hasMethod>("hasMethod(method)")
        .method<&MaterialBase::getMethodAt>("getMethodAt(index)")
        .property<&MaterialBase::get_numMethods>("numMethods");
});

RT_REGISTER(SinglePassMaterialBase, "away3d.materials.SinglePassMaterialBase",
            [](rt::ClassBuilder<SinglePassMaterialBase>& b) { b.extends<MaterialBase>(); });
RT_REGISTER(MultiPassMaterialBase, "away3d.materials.MultiPassMaterialBase",
            [](rt::ClassBuilder<MultiPassMaterialBase>& b) { b.extends<MaterialBase>(); });

RT_REGISTER(ColorMaterial, "away3d.materials.ColorMaterial", [](rt::ClassBuilder<ColorMaterial>& b) {
    // The script defaults match the C++ ones: grey 0xcccccc, fully opaque.
    b.extends<SinglePassMaterialBase>()
        .constructor<int, double>("color, alpha", rt::defaults(0xcccccc, 1.0))
        .field<&ColorMaterial::color>("color");
});

RT_REGISTER(TextureMaterial, "away3d.materials.TextureMaterial", [](rt::ClassBuilder<TextureMaterial>& b) {
    // From scripts the texture argument is given first; the rest default to smooth, no repeat,
    // mipmap and the material's own anisotropy.
    b.extends<SinglePassMaterialBase>()
        .constructor<Texture2DBase*, bool, bool, bool, rt::Dynamic>("texture, smooth, repeat, mipmap, anisotropy",
                                                                    rt::defaults(true, false, true, rt::Dynamic()))
        .field<&TextureMaterial::texture>("texture", rt::nullable);
});

RT_REGISTER(TextureMultiPassMaterial, "away3d.materials.TextureMultiPassMaterial",
            [](rt::ClassBuilder<TextureMultiPassMaterial>& b) {
                // Registered like TextureMaterial, but under the multi-pass base.
                b.extends<MultiPassMaterialBase>()
                    .constructor<Texture2DBase*, bool, bool, bool, rt::Dynamic>(
                        "texture, smooth, repeat, mipmap, anisotropy", rt::defaults(true, false, true, rt::Dynamic()))
                    .field<&TextureMultiPassMaterial::texture>("texture", rt::nullable);
            });

}  // namespace away3d
