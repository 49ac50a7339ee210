/*
 * Keeps a CPU copy of 16-bit indices next to a GL element buffer. Every upload path converts its
 * input to uint16_t and calls the pointer form of uploadFromVector. That method range-checks
 * against the copy, updates the copy and then the GL buffer, so maxIndex always reads what the
 * driver holds.
 */
#include "kit/display3D/IndexBuffer3D.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "kit/utils/ByteArray.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

namespace {
constexpr const char* kWhat = "IndexBuffer3D";
}

IndexBuffer3D::IndexBuffer3D(Context3D& owner, int numIndices) : Resource3D(owner) {
    // Only counts from 1 to 524287 are accepted. Zero or a negative count throws before any GL
    // buffer is made.
    if (numIndices <= 0 || numIndices > 524287)
        rt::throwError(rt::String(std::string(kWhat) + ": " + std::to_string(numIndices) + " is not an index count"));
    indices_.assign(size_t(numIndices), 0);
    glGenBuffers(1, &gl_.buffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl_.buffer);
    // The buffer is sized at two bytes per index and filled from the zeroed copy, so 3 indices
    // give 6 zero bytes.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(numIndices) * 2, indices_.data(), GL_STATIC_DRAW);
}

void IndexBuffer3D::uploadFromVector(const uint16_t* data, int startOffset, int count) {
    liveContext(kWhat);
    // The sum is formed in size_t so that large ints cannot overflow. For example, startOffset 4
    // and count 3 on a 6-index buffer reach 7 and throw.
    if (startOffset < 0 || count < 0 || size_t(startOffset) + size_t(count) > indices_.size())
        rt::throwError(rt::String(std::string(kWhat) + ": indices " + std::to_string(startOffset) + " to " +
                                  std::to_string(int64_t(startOffset) + count) + " are outside the buffer of " +
                                  std::to_string(indices_.size())));
    // An empty upload still passes the range check first, so (6, 0) on 6 indices is accepted and
    // does nothing.
    if (count == 0) return;
    // The copy is updated before the GL call, so a later maxIndex sees the new indices.
    std::memcpy(indices_.data() + startOffset, data, size_t(count) * 2);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl_.buffer);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, GLintptr(startOffset) * 2, GLsizeiptr(count) * 2, data);
}

void IndexBuffer3D::uploadFromArray(const rt::Ref<rt::Array>& data, int startOffset, int count) {
    // The array needs at least count items. Only the first count are read, so extra items are
    // ignored.
    if (!data || count < 0 || data->length() < size_t(count))
        rt::throwError(
            rt::String(std::string(kWhat) + ": uploadFromVector needs " + std::to_string(count) + " indices"));
    std::vector<uint16_t> values(static_cast<size_t>(count));
    // The cast keeps the low 16 bits, so 65537 is stored as 1.
    for (size_t i = 0; i < values.size(); ++i) values[i] = uint16_t(data->items()[i].asInt());
    uploadFromVector(values.data(), startOffset, count);
}

void IndexBuffer3D::uploadFromByteArray(const ByteArray* data, int byteArrayOffset, int startOffset, int count) {
    // Both byte sizes are formed in size_t. byteArrayOffset 2 with count 3 needs at least 8 bytes
    // in the array.
    if (!data || byteArrayOffset < 0 || count < 0 ||
        data->buffer().size() < size_t(byteArrayOffset) + size_t(count) * 2)
        rt::throwError(rt::String(std::string(kWhat) + ": uploadFromByteArray needs " +
                                  std::to_string(int64_t(count) * 2) + " bytes after the offset"));
    std::vector<uint16_t> values(static_cast<size_t>(count));
    // The guard skips memcpy when count is 0, where the empty vector may have no storage. The
    // bytes are copied in host order.
    if (count > 0) std::memcpy(values.data(), data->data() + byteArrayOffset, values.size() * 2);
    uploadFromVector(values.data(), startOffset, count);
}

int IndexBuffer3D::maxIndex(int first, int count) const {
    // There is no bounds check here. Callers must keep first + count within numIndices(). A count
    // of 0 returns -1.
    auto begin = indices_.begin() + first;
    return count > 0 ? int(*std::max_element(begin, begin + count)) : -1;
}

RT_REGISTER(IndexBuffer3D, "nme.display3D.IndexBuffer3D", [](rt::ClassBuilder<IndexBuffer3D>& b) {
    // The script's uploadFromVector is bound to uploadFromArray, since scripts pass an Array and
    // not a raw pointer.
    b.method<&IndexBuffer3D::uploadFromArray>("uploadFromVector(data, startOffset, count)")
        .method<&IndexBuffer3D::uploadFromByteArray>("uploadFromByteArray(data, byteArrayOffset, startOffset, count)")
        .method<&IndexBuffer3D::dispose>("dispose");
});

}  // namespace nme
