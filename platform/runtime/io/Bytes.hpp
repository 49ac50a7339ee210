#pragma once
// A mutable, fixed-length byte buffer ("Bytes"). Positions and lengths are checked;
// any access outside the buffer throws the I/O error OutsideBounds. Typed access is
// little-endian.
#include <cstdint>
#include <vector>

#include "runtime/core/Dynamic.hpp"

namespace rt {

class Bytes : public Object {
    RT_CLASS(Bytes)
public:
    Bytes() = default;
    explicit Bytes(size_t length);  // zero-filled
    explicit Bytes(std::vector<uint8_t> data) : data_(std::move(data)) {}
    Bytes(const void* data, size_t length);

    static Ref<Bytes> alloc(int length);
    static Ref<Bytes> ofString(const String& text);
    // From an array of byte values, a string or another Bytes (copied).
    static Ref<Bytes> ofData(const Dynamic& data);
    static Ref<Bytes> ofHex(const String& hex);

    int length() const { return int(data_.size()); }
    size_t size() const { return data_.size(); }
    uint8_t* data() { return data_.data(); }
    const uint8_t* data() const { return data_.data(); }
    std::vector<uint8_t>& buffer() { return data_; }
    const std::vector<uint8_t>& buffer() const { return data_; }
    std::string_view view() const { return {reinterpret_cast<const char*>(data_.data()), data_.size()}; }

    int get(int pos) const;
    void set(int pos, int value);
    // Copies len bytes of src from srcpos to pos; src may be this buffer, ranges may overlap.
    void blit(int pos, const Bytes& src, int srcpos, int len);
    void fill(int pos, int len, int value);
    Ref<Bytes> sub(int pos, int len) const;
    // Byte-wise order, a shorter prefix first: <0, 0 or >0.
    int compare(const Bytes& other) const;
    String getString(int pos, int len) const;
    String toString() const override;
    String toHex() const;

    int getUInt16(int pos) const;
    void setUInt16(int pos, int value);
    int getInt32(int pos) const;
    void setInt32(int pos, int value);
    int64_t getInt64(int pos) const;
    void setInt64(int pos, int64_t value);
    double getFloat(int pos) const;
    void setFloat(int pos, double value);
    double getDouble(int pos) const;
    void setDouble(int pos, double value);

    // Throws OutsideBounds unless [pos, pos + len) lies inside the buffer.
    void checkRange(int64_t pos, int64_t len) const;

private:
    std::vector<uint8_t> data_;
};

}  // namespace rt
