#pragma once
// nme.display3D.IndexBuffer3D: 16-bit triangle indices on the GPU, with a copy kept here so a
// draw can be checked against the vertex buffers before the driver reads them.
#include <vector>

#include "kit/display3D/Resource3D.hpp"
#include "runtime/core/Containers.hpp"

namespace nme {

class ByteArray;

class IndexBuffer3D : public Resource3D {
    RT_CLASS(IndexBuffer3D)
public:
    IndexBuffer3D(Context3D& owner, int numIndices);

    void uploadFromVector(const uint16_t* data, int startOffset, int count);
    void uploadFromArray(const rt::Ref<rt::Array>& data, int startOffset, int count);
    void uploadFromVector(const rt::Ref<rt::Array>& data, int startOffset, int count) {
        uploadFromArray(data, startOffset, count);
    }
    void uploadFromByteArray(const ByteArray* data, int byteArrayOffset, int startOffset, int count);

    int numIndices() const { return int(indices_.size()); }
    // The largest index in [first, first + count).
    int maxIndex(int first, int count) const;
    GLuint name() const { return gl_.buffer; }

private:
    std::vector<uint16_t> indices_;
};

}  // namespace nme
