#pragma once
// Textures of materials: 2D ones from a BitmapData and cube ones from six. The pixels stay in
// the BitmapData; the renderer uploads them when their version moves.
#include "kit/display/BitmapData.hpp"
#include "kit/utils/KitEnum.hpp"
#include "kit3d/library/assets/NamedAssetBase.hpp"

namespace away3d {

// The enumeration of anisotropic filtering levels: NONE, ANISOTROPIC2X .. ANISOTROPIC16X.
rt::Class* anisotropyClass();

class TextureProxyBase : public NamedAssetBase {
    RT_CLASS(TextureProxyBase)
public:
    TextureProxyBase() = default;
    virtual int get_width() const { return 0; }
    virtual int get_height() const { return 0; }
    bool get_hasMipMaps() const { return hasMipMaps; }
    rt::String get_format() const { return rt::String("bgra"); }
    rt::String get_assetType() const override;
    void dispose() override { gpuCache = nullptr; }

    bool hasMipMaps = true;
    rt::Ref<rt::Object> gpuCache;  // kept by the renderer
};

class Texture2DBase : public TextureProxyBase {
    RT_CLASS(Texture2DBase)
public:
    Texture2DBase() = default;
    virtual nme::BitmapData* pixels() const { return nullptr; }
    int get_width() const override { return pixels() ? pixels()->get_width() : 0; }
    int get_height() const override { return pixels() ? pixels()->get_height() : 0; }
};

class BitmapTexture : public Texture2DBase {
    RT_CLASS(BitmapTexture)
public:
    explicit BitmapTexture(nme::BitmapData* bitmapData = nullptr, bool generateMipmaps = true);
    rt::Ref<nme::BitmapData> get_bitmapData() const { return bitmapData_; }
    void set_bitmapData(nme::BitmapData* b) { bitmapData_ = rt::Ref<nme::BitmapData>(b); }
    nme::BitmapData* pixels() const override { return bitmapData_.get(); }

private:
    rt::Ref<nme::BitmapData> bitmapData_;
};

class CubeTextureBase : public TextureProxyBase {
    RT_CLASS(CubeTextureBase)
public:
    CubeTextureBase() = default;
    // Faces in the order +x, -x, +y, -y, +z, -z; null where a face is missing.
    virtual nme::BitmapData* face(int index) const { return nullptr; }
    int get_size() const { return face(0) ? face(0)->get_width() : 0; }
    int get_width() const override { return get_size(); }
    int get_height() const override { return get_size(); }
    bool complete() const;
};

class BitmapCubeTexture : public CubeTextureBase {
    RT_CLASS(BitmapCubeTexture)
public:
    BitmapCubeTexture(nme::BitmapData* posX, nme::BitmapData* negX, nme::BitmapData* posY, nme::BitmapData* negY,
                      nme::BitmapData* posZ, nme::BitmapData* negZ);
    nme::BitmapData* face(int index) const override;
    rt::Ref<nme::BitmapData> getFace(int index) const { return rt::Ref<nme::BitmapData>(face(index)); }
    void setFace(int index, nme::BitmapData* b);

private:
    rt::Ref<nme::BitmapData> faces_[6];
};

}  // namespace away3d
