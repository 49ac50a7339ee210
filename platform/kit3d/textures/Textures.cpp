/*
 * Implements the texture types over BitmapData and registers them for scripts. A 2D texture takes
 * its width and height from its bitmap data, and a cube texture takes its size from its first
 * face. BitmapCubeTexture holds six faces, checks each one as it is set, and complete reports
 * whether all six are square and match.
 */
#include "kit3d/textures/Textures.hpp"

#include "kit3d/library/assets/Asset3DType.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"

namespace away3d {

// The enumeration class is created on the first call and then reused.
rt::Class* anisotropyClass() {
    static rt::Class* c = nme::registerKitEnum(
        "away3d.textures.Anisotropy", {"NONE", "ANISOTROPIC2X", "ANISOTROPIC4X", "ANISOTROPIC8X", "ANISOTROPIC16X"});
    return c;
}
// Calls anisotropyClass during static initialization, so the enumeration is registered before any
// script looks for it.
[[maybe_unused]] static const bool anisotropyRegistered = (anisotropyClass(), true);

rt::String TextureProxyBase::get_assetType() const { return rt::String(Asset3DType::TEXTURE); }

BitmapTexture::BitmapTexture(nme::BitmapData* bitmapData, bool generateMipmaps) : bitmapData_(bitmapData) {
    // Only stores whether mipmaps are wanted; the pixels are not touched here.
    hasMipMaps = generateMipmaps;
}

// Needs all six faces at the size of face 0: a 256 face 0 with a 128 face 3 gives false, and a
// missing face 0 gives size 0 and so false.
bool CubeTextureBase::complete() const {
    const int size = get_size();
    if (size <= 0) return false;
    for (int i = 0; i < 6; ++i)
        if (!face(i) || face(i)->get_width() != size || face(i)->get_height() != size) return false;
    return true;
}

BitmapCubeTexture::BitmapCubeTexture(nme::BitmapData* posX, nme::BitmapData* negX, nme::BitmapData* posY,
                                     nme::BitmapData* negY, nme::BitmapData* posZ, nme::BitmapData* negZ) {
    // The argument order fixes the face indexes that face and setFace use.
    nme::BitmapData* faces[6] = {posX, negX, posY, negY, posZ, negZ};
    for (int i = 0; i < 6; ++i) setFace(i, faces[i]);
}

nme::BitmapData* BitmapCubeTexture::face(int index) const {
    // An out of range index reads as a missing face instead of failing.
    return index >= 0 && index < 6 ? faces_[index].get() : nullptr;
}

void BitmapCubeTexture::setFace(int index, nme::BitmapData* b) {
    // Null is accepted and clears the face; only bitmap data that is not square is refused.
    if (index < 0 || index >= 6) rt::throwError("Cube face index out of range");
    if (b && b->get_width() != b->get_height()) rt::throwError("Cube face bitmap data must be square");
    faces_[index] = rt::Ref<nme::BitmapData>(b);
}

RT_REGISTER(TextureProxyBase, "away3d.textures.TextureProxyBase", [](rt::ClassBuilder<TextureProxyBase>& b) {
    b.extends<NamedAssetBase>()
        .property<&TextureProxyBase::get_width>("width")
        .property<&TextureProxyBase::get_height>("height")
        .property<&TextureProxyBase::get_hasMipMaps>("hasMipMaps")
        .property<&TextureProxyBase::get_format>("format");
});

RT_REGISTER(Texture2DBase, "away3d.textures.Texture2DBase",
            [](rt::ClassBuilder<Texture2DBase>& b) { b.extends<TextureProxyBase>(); });

RT_REGISTER(BitmapTexture, "away3d.textures.BitmapTexture", [](rt::ClassBuilder<BitmapTexture>& b) {
    b.extends<Texture2DBase>()
        .constructor<nme::BitmapData*, bool>("bitmapData, generateMipmaps", rt::defaults(true))
        .property<&BitmapTexture::get_bitmapData, &BitmapTexture::set_bitmapData>("bitmapData");
});

RT_REGISTER(CubeTextureBase, "away3d.textures.CubeTextureBase", [](rt::ClassBuilder<CubeTextureBase>& b) {
    b.extends<TextureProxyBase>().property<&CubeTextureBase::get_size>("size");
});

// Binds a script property to one face index, in the constructor's order.
#define KIT3D_FACE(name, index)                                                   \
    b.property(                                                                   \
        name, [](BitmapCubeTexture& t) { return rt::Dynamic(t.getFace(index)); }, \
        [](BitmapCubeTexture& t, const rt::Dynamic& v) { t.setFace(index, v.as<nme::BitmapData>()); })

RT_REGISTER(BitmapCubeTexture, "away3d.textures.BitmapCubeTexture", [](rt::ClassBuilder<BitmapCubeTexture>& b) {
    b.extends<CubeTextureBase>()
        .constructor<nme::BitmapData*, nme::BitmapData*, nme::BitmapData*, nme::BitmapData*, nme::BitmapData*,
                     nme::BitmapData*>("posX, negX, posY, negY, posZ, negZ");
    KIT3D_FACE("positiveX", 0);
    KIT3D_FACE("negativeX", 1);
    KIT3D_FACE("positiveY", 2);
    KIT3D_FACE("negativeY", 3);
    KIT3D_FACE("positiveZ", 4);
    KIT3D_FACE("negativeZ", 5);
});
#undef KIT3D_FACE

}  // namespace away3d
