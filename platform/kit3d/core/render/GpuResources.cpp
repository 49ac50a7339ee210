/*
 * Keeps GPU copies of sub-geometries and 2D and cube textures in each object's gpuCache slot. A
 * cached copy is replaced when it belongs to another context life and is re-uploaded when the
 * source's version or bitmap changes. geometryBuffers must run before uploadVertexColors, which
 * sizes colours by the position buffer. gpuTexture must run before gpuTextureHasMipmaps, which
 * reads the flag that gpuTexture set.
 */
#include "kit3d/core/render/GpuResources.hpp"

#include <algorithm>

#include "kit/display3D/CubeTexture.hpp"
#include "kit/display3D/Texture.hpp"
#include "kit3d/core/base/Geometry.hpp"
#include "kit3d/textures/Textures.hpp"

namespace away3d {

namespace {

// Returns the slot's cache when it has type T and the current context life. Otherwise it puts a
// fresh one in the slot, so stale data from a lost context is never reused.
template <class T>
T* cached(rt::Ref<rt::Object>& slot, nme::Context3D& context) {
    auto* c = dynamic_cast<T*>(slot.get());
    if (!c || c->life != context.life().get()) {
        slot = rt::make<T>();
        c = static_cast<T*>(slot.get());
        c->life = context.life().get();
    }
    return c;
}

// Pads with zeros or truncates to n * per floats. With n 4, per 3 and only 6 floats, the last two
// vertices are all zero.
rt::Ref<nme::VertexBuffer3D> upload(nme::Context3D& context, const std::vector<float>& data, int per, int n) {
    std::vector<float> padded(data);
    padded.resize(size_t(n) * per, 0.f);
    auto buffer = context.createVertexBuffer(n, per);
    buffer->uploadFromVector(padded.data(), 0, n);
    return buffer;
}

// The next mip level: each pixel the mean of a 2 x 2 block (premultiplied, so a plain mean).
nme::Surface halve(const nme::Surface& s) {
    // Odd sizes round down: a 5-pixel row gives 2, so the last column is dropped. The min clamp
    // repeats edge pixels when a side is already 1.
    nme::Surface out(std::max(s.width / 2, 1), std::max(s.height / 2, 1));
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            uint32_t sum[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const int sx = std::min(x * 2 + dx, s.width - 1), sy = std::min(y * 2 + dy, s.height - 1);
                    const uint32_t p = s.pixels[size_t(sy) * size_t(s.width) + size_t(sx)];
                    for (int c = 0; c < 4; ++c) sum[c] += (p >> (c * 8)) & 0xff;
                }
            uint32_t p = 0;
            // Adding 2 before dividing by 4 rounds to nearest; channel values 1, 1, 2, 2 sum to 6
            // and give 2.
            for (int c = 0; c < 4; ++c) p |= ((sum[c] + 2) / 4) << (c * 8);
            out.pixels[size_t(y) * size_t(out.width) + size_t(x)] = p;
        }
    return out;
}

bool powerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// One version and source per face: cube textures use all 6, 2D textures only index 0.
struct TextureCache : rt::Object {
    const nme::Context3DLife* life = nullptr;
    bool mipmapped = false;
    uint64_t versions[6] = {};
    const void* sources[6] = {};
    rt::Ref<nme::TextureBase> texture;
};

}  // namespace

// Returns null for geometry without vertices or indices. A rebuild drops the colour buffer, which
// uploadVertexColors makes again when needed.
GeometryBuffers* geometryBuffers(nme::Context3D& context, SubGeometry& sub) {
    const int n = sub.get_numVertices();
    if (n == 0 || sub.indices.empty()) return nullptr;
    auto* c = cached<GeometryBuffers>(sub.gpuCache, context);
    if (c->version != sub.version || !c->positions || !c->positions->isLive()) {
        c->positions = upload(context, sub.positions, 3, n);
        c->normals = upload(context, sub.normals, 3, n);
        c->uvs = upload(context, sub.uvs, 2, n);
        c->indices = context.createIndexBuffer(int(sub.indices.size()));
        c->indices->uploadFromVector(sub.indices.data(), 0, int(sub.indices.size()));
        c->numTriangles = int(sub.indices.size() / 3);
        c->colors = nullptr;
        c->version = sub.version;
    }
    return c;
}

// Missing colours are filled with 1, so they come out opaque white. The buffer is remade when lost
// or when the vertex count changed.
void uploadVertexColors(nme::Context3D& context, GeometryBuffers& buffers, const std::vector<float>& rgba) {
    const int n = buffers.positions ? buffers.positions->numVertices() : 0;
    if (n == 0) return;
    if (!buffers.colors || !buffers.colors->isLive() || buffers.colors->numVertices() != n)
        buffers.colors = context.createVertexBuffer(n, 4);
    std::vector<float> padded(rgba);
    padded.resize(size_t(n) * 4, 1.f);
    buffers.colors->uploadFromVector(padded.data(), 0, n);
}

nme::TextureBase* gpuTexture(nme::Context3D& context, Texture2DBase& texture) {
    nme::BitmapData* pixels = texture.pixels();
    if (!pixels || pixels->get_width() <= 0 || pixels->get_height() <= 0) return nullptr;
    auto* c = cached<TextureCache>(texture.gpuCache, context);
    const bool sizeChanged =
        !c->texture || c->texture->width() != pixels->get_width() || c->texture->height() != pixels->get_height();
    // A new texture resets version 0, forcing the upload below.
    if (sizeChanged || !c->texture->isLive()) {
        c->texture = context.createTexture(pixels->get_width(), pixels->get_height(), rt::String("bgra"), false);
        c->versions[0] = 0;
    }
    if (c->versions[0] != pixels->version() || c->sources[0] != pixels) {
        auto* flat = static_cast<nme::Texture*>(c->texture.get());
        flat->uploadFromBitmapData(pixels, 0);
        // Mip levels down to 1 x 1, for textures that want them and can have them.
        c->mipmapped = texture.hasMipMaps && powerOfTwo(pixels->get_width()) && powerOfTwo(pixels->get_height());
        if (c->mipmapped) {
            nme::Surface level = pixels->surface();
            // An 8 x 4 texture uploads levels 1 to 3 at 4 x 2, 2 x 1 and 1 x 1.
            for (int i = 1; level.width > 1 || level.height > 1; ++i) {
                level = halve(level);
                flat->uploadFromBitmapData(nme::BitmapData::fromSurface(level, true).get(), i);
            }
        }
        c->versions[0] = pixels->version();
        c->sources[0] = pixels;
    }
    return c->texture.get();
}

bool gpuTextureHasMipmaps(Texture2DBase& texture) {
    auto* c = dynamic_cast<TextureCache*>(texture.gpuCache.get());
    return c && c->mipmapped;
}

// Returns null until the cube texture is complete. The GPU cube is remade when the size changes,
// and after that only faces whose bitmap or version changed are uploaded.
nme::TextureBase* gpuCubeTexture(nme::Context3D& context, CubeTextureBase& texture) {
    if (!texture.complete()) return nullptr;
    const int size = texture.get_size();
    auto* c = cached<TextureCache>(texture.gpuCache, context);
    if (!c->texture || c->texture->width() != size || !c->texture->isLive()) {
        c->texture = context.createCubeTexture(size, rt::String("bgra"), false);
        for (auto& v : c->versions) v = 0;
    }
    for (int side = 0; side < 6; ++side) {
        nme::BitmapData* face = texture.face(side);
        if (c->versions[side] == face->version() && c->sources[side] == face) continue;
        static_cast<nme::CubeTexture*>(c->texture.get())->uploadFromBitmapData(face, side, 0);
        c->versions[side] = face->version();
        c->sources[side] = face;
    }
    return c->texture.get();
}

}  // namespace away3d
