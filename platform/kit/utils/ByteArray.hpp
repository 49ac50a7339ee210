#pragma once
// nme.utils.ByteArray: a growable byte buffer with a read/write position and typed access in
// either byte order. The bytes live in an rt::Bytes, so the runtime's byte functions see the
// same storage without a copy.
#include <cstdint>

#include "runtime/io/Bytes.hpp"

namespace nme {

class ByteArray : public rt::Object {
    RT_CLASS(ByteArray)
public:
    explicit ByteArray(int length = 0);
    // Wraps the given bytes (shared, not copied).
    explicit ByteArray(const rt::Ref<rt::Bytes>& bytes);
    ByteArray(const void* data, size_t length);

    // The shared storage; its length is the array's length.
    const rt::Ref<rt::Bytes>& bytes() const { return bytes_; }
    std::vector<uint8_t>& buffer() { return bytes_->buffer(); }
    const std::vector<uint8_t>& buffer() const { return bytes_->buffer(); }
    uint8_t* data() { return bytes_->data(); }
    const uint8_t* data() const { return bytes_->data(); }

    int get_length() const { return int(buffer().size()); }
    // Grows with zeros or truncates; the position stays inside.
    void set_length(int length);
    int get_position() const { return int(position_); }
    void set_position(int position);
    int get_bytesAvailable() const { return position_ < buffer().size() ? int(buffer().size() - position_) : 0; }
    rt::String get_endian() const;
    void set_endian(const rt::String& endian);
    bool bigEndian() const { return bigEndian_; }
    void setBigEndian(bool big) { bigEndian_ = big; }

    bool readBoolean();
    int readByte();
    int readUnsignedByte();
    int readShort();
    int readUnsignedShort();
    int readInt();
    double readUnsignedInt();
    double readFloat();
    double readDouble();
    rt::String readUTF();
    rt::String readUTFBytes(int length);
    rt::String readMultiByte(int length, const rt::String& charSet);
    // Copies `length` bytes (0: all that are left) into `target` from `offset` on, growing it.
    void readBytes(ByteArray* target, int offset, int length);

    void writeBoolean(bool value) { writeByte(value ? 1 : 0); }
    void writeByte(int value);
    void writeShort(int value);
    void writeInt(int value);
    void writeUnsignedInt(double value);
    void writeFloat(double value);
    void writeDouble(double value);
    void writeUTF(const rt::String& value);
    void writeUTFBytes(const rt::String& value);
    void writeMultiByte(const rt::String& value, const rt::String& charSet);
    // Writes `length` bytes (0: all from `offset` on) of `source`.
    void writeBytes(const ByteArray* source, int offset, int length);
    void writeRaw(const void* data, size_t length);

    void clear();
    // "zlib" (the default) or "deflate"; an enumeration value of CompressionAlgorithm works too.
    void compress(const rt::Dynamic& algorithm);
    // Leaves the content as it was when the data does not inflate.
    void uncompress(const rt::Dynamic& algorithm);
    void deflate() { compress(rt::Dynamic(rt::String("deflate"))); }
    void inflate() { uncompress(rt::Dynamic(rt::String("deflate"))); }

    // Byte access by index: reads past the end give 0 (undefined in scripts), writes grow.
    int getByteAt(int index) const;
    void setByteAt(int index, int value);

    // The whole file; null when it cannot be read.
    static rt::Ref<ByteArray> readFile(const rt::String& path);
    void writeFile(const rt::String& path) const;
    // A byte array over the given bytes (shared, not copied); an empty one for null.
    static rt::Ref<ByteArray> fromBytes(const rt::Ref<rt::Bytes>& bytes) { return rt::make<ByteArray>(bytes); }
    // All the bytes from the start as text.
    rt::String asString() const { return rt::String(bytes_->view()); }
    // The same, a UTF-8 byte order mark skipped.
    rt::String toString() const override;

private:
    const uint8_t* take(size_t count);  // throws the end-of-file error when fewer are left
    uint8_t* reserve(size_t count);  // room for count bytes at the position, which moves past them
    template <class T>
    T readNumber();
    template <class T>
    void writeNumber(T value);

    rt::Ref<rt::Bytes> bytes_;
    size_t position_ = 0;
    bool bigEndian_ = true;
};

}  // namespace nme
