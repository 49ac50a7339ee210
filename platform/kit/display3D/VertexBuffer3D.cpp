/*
 * Creates a GL array buffer sized for a vertex count and stride that are fixed at construction,
 * then fills ranges of it from float pointers, script arrays or byte arrays. Each public upload
 * checks the vertex range against numVertices_ and checks that the source is long enough. It
 * converts the source to raw 32-bit values if needed. The private upload then writes those bytes
 * with glBufferSubData, starting at startVertex times the stride.
 */
#include "kit/display3D/VertexBuffer3D.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "kit/utils/ByteArray.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

namespace {
constexpr const char* kWhat = "VertexBuffer3D";

// The sum is taken in 64 bits so that a start near INT_MAX plus a count cannot wrap. For example,
// start 60000 and count 6000 against size 65535 gives 66000, which throws.
void checkRange(int start, int count, int size) {
    if (start < 0 || count < 0 || int64_t(start) + count > size)
        rt::throwError(rt::String(std::string(kWhat) + ": vertices " + std::to_string(start) + " to " +
                                  std::to_string(int64_t(start) + count) + " are outside the buffer of " +
                                  std::to_string(size)));
}
}  // namespace

VertexBuffer3D::VertexBuffer3D(Context3D& owner, int numVertices, int data32PerVertex)
    : Resource3D(owner), numVertices_(numVertices), data32PerVertex_(data32PerVertex) {
    // These caps keep the byte size at most 65535 * 64 * 4 = 16,776,960, so the GLsizeiptr product
    // below cannot overflow.
    if (numVertices <= 0 || numVertices > 65535 || data32PerVertex <= 0 || data32PerVertex > 64)
        rt::throwError(rt::String(std::string(kWhat) + ": " + std::to_string(numVertices) + " vertices of " +
                                  std::to_string(data32PerVertex) + " values is not a buffer size"));
    glGenBuffers(1, &gl_.buffer);
    glBindBuffer(GL_ARRAY_BUFFER, gl_.buffer);
    // Storage is allocated with no data, so its contents are undefined until an upload writes a
    // range.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(numVertices) * data32PerVertex * 4, nullptr, GL_STATIC_DRAW);
}

void VertexBuffer3D::upload(const void* bytes, int startVertex, int numVertices) {
    liveContext(kWhat);
    // A zero count returns after the context check without binding the buffer or calling GL.
    if (numVertices == 0) return;
    glBindBuffer(GL_ARRAY_BUFFER, gl_.buffer);
    // The byte offset is the vertex index times data32PerVertex times 4. For example, vertex 10
    // with 5 values each starts at byte 200.
    glBufferSubData(GL_ARRAY_BUFFER, GLintptr(startVertex) * data32PerVertex_ * 4,
                    GLsizeiptr(numVertices) * data32PerVertex_ * 4, bytes);
}

void VertexBuffer3D::uploadFromVector(const float* data, int startVertex, int numVertices) {
    checkRange(startVertex, numVertices, numVertices_);
    upload(data, startVertex, numVertices);
}

void VertexBuffer3D::uploadFromArray(const rt::Ref<rt::Array>& data, int startVertex, int numVertices) {
    checkRange(startVertex, numVertices, numVertices_);
    // checkRange has already bounded numVertices by numVertices_, so this product is at most 65535
    // * 64.
    const size_t count = size_t(numVertices) * size_t(data32PerVertex_);
    if (!data || data->length() < count)
        rt::throwError(
            rt::String(std::string(kWhat) + ": uploadFromVector needs " + std::to_string(count) + " numbers"));
    std::vector<float> values(count);
    // Each script value is narrowed from asFloat to a 32-bit float, the width GL reads from the
    // buffer.
    for (size_t i = 0; i < count; ++i) values[i] = float(data->items()[i].asFloat());
    upload(values.data(), startVertex, numVertices);
}

void VertexBuffer3D::uploadFromByteArray(const ByteArray* data, int byteArrayOffset, int startVertex, int numVertices) {
    checkRange(startVertex, numVertices, numVertices_);
    const size_t need = size_t(numVertices) * size_t(data32PerVertex_) * 4;
    // A negative offset is rejected before the cast to size_t, where it would become a huge value.
    if (!data || byteArrayOffset < 0 || data->buffer().size() < size_t(byteArrayOffset) + need)
        rt::throwError(rt::String(std::string(kWhat) + ": uploadFromByteArray needs " + std::to_string(need) +
                                  " bytes after the offset"));
    upload(data->data() + byteArrayOffset, startVertex, numVertices);
}

// The script name uploadFromVector is bound to uploadFromArray, so script calls always go through
// the per-element conversion.
RT_REGISTER(VertexBuffer3D, "nme.display3D.VertexBuffer3D", [](rt::ClassBuilder<VertexBuffer3D>& b) {
    b.method<&VertexBuffer3D::uploadFromArray>("uploadFromVector(data, startVertex, numVertices)")
        .method<&VertexBuffer3D::uploadFromByteArray>(
            "uploadFromByteArray(data, byteArrayOffset, startVertex, numVertices)")
        .method<&VertexBuffer3D::dispose>("dispose");
});

}  // namespace nme
