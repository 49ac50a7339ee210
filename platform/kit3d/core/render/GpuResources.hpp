#pragma once
// The GPU copies of geometry and textures, kept on the objects themselves and made again when
// their pixels or vertices changed, or when the context that held them is gone.
#include "kit/display3D/Context3D.hpp"
#include "kit/display3D/IndexBuffer3D.hpp"
#include "kit/display3D/TextureBase.hpp"
#include "kit/display3D/VertexBuffer3D.hpp"

namespace away3d {

class SubGeometry;
class Texture2DBase;
class CubeTextureBase;

struct GeometryBuffers : rt::Object {
    const nme::Context3DLife* life = nullptr;
    uint64_t version = 0;
    rt::Ref<nme::VertexBuffer3D> positions, normals, uvs, colors;
    rt::Ref<nme::IndexBuffer3D> indices;
    int numTriangles = 0;
};

// Buffers of the sub-geometry on `context`, uploaded when needed. Sub-geometries without
// normals or uvs get zeros there. Null for an empty sub-geometry.
GeometryBuffers* geometryBuffers(nme::Context3D& context, SubGeometry& sub);
// Vertex colours (r, g, b, a per vertex) uploaded into the buffers of `sub`.
void uploadVertexColors(nme::Context3D& context, GeometryBuffers& buffers, const std::vector<float>& rgba);
// The texture on `context`, uploaded when its bitmap changed; null when it has no pixels.
nme::TextureBase* gpuTexture(nme::Context3D& context, Texture2DBase& texture);
// Whether the texture's last upload gave it every mip level (power-of-two sizes only).
bool gpuTextureHasMipmaps(Texture2DBase& texture);
// The cube texture on `context`; null unless all six faces are there and square.
nme::TextureBase* gpuCubeTexture(nme::Context3D& context, CubeTextureBase& texture);

}  // namespace away3d
