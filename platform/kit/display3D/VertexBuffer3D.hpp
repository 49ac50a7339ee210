/*
 * Declares a GPU vertex buffer whose vertex count and number of 32-bit values per vertex are fixed
 * by the constructor. Every upload names a vertex range and ends in the private upload after its
 * range and length checks. name() exposes the GL buffer for binding as vertex attributes.
 */
#pragma once
// nme.display3D.VertexBuffer3D: vertices of `data32PerVertex` 32-bit values each, on the GPU.
#include "kit/display3D/Resource3D.hpp"
#include "runtime/core/Containers.hpp"

namespace nme {

class ByteArray;

class VertexBuffer3D : public Resource3D {
    RT_CLASS(VertexBuffer3D)
public:
    VertexBuffer3D(Context3D& owner, int numVertices, int data32PerVertex);

    void uploadFromVector(const float* data, int startVertex, int numVertices);
    void uploadFromArray(const rt::Ref<rt::Array>& data, int startVertex, int numVertices);
    // Forwards to uploadFromArray, so callers using the script name with an array get the same
    // checks and conversion. The float-pointer overload copies with no conversion.
    void uploadFromVector(const rt::Ref<rt::Array>& data, int startVertex, int numVertices) {
        uploadFromArray(data, startVertex, numVertices);
    }
    // Little-endian 32-bit values from `byteArrayOffset` on.
    void uploadFromByteArray(const ByteArray* data, int byteArrayOffset, int startVertex, int numVertices);

    int numVertices() const { return numVertices_; }
    int data32PerVertex() const { return data32PerVertex_; }
    GLuint name() const { return gl_.buffer; }

private:
    void upload(const void* bytes, int startVertex, int numVertices);
    int numVertices_, data32PerVertex_;
};

}  // namespace nme
