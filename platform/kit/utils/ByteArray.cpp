/*
 * Implements ByteArray over a shared rt::Bytes vector, with one position used by both reads and
 * writes. Reads go through take, which checks that enough bytes remain and then advances the
 * position. Writes go through reserve, which grows the vector to fit and then advances. Typed
 * numbers pass through an unsigned integer of the same width and are byte-swapped when the chosen
 * order differs from the host's. Compression, file loading and script index access replace or
 * resize the same vector, so a pointer from data() is only used before the next resize.
 */
#include "kit/utils/ByteArray.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <type_traits>

#include "kit/errors/Error.hpp"
#include "kit/utils/CompressionAlgorithm.hpp"
#include "kit/utils/Endian.hpp"
#include "runtime/codec/Zlib.hpp"
#include "runtime/core/ArgPolicy.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/io/File.hpp"
#include "runtime/text/Utf8.hpp"

namespace nme {

namespace {

// Arrays may hold up to this many bytes; a larger length is refused instead of exhausting memory.
constexpr size_t kMaxLength = size_t(1) << 31;

void checkLength(size_t length) {
    // Exactly 2^31 is also refused, so every length still fits the int that get_length returns.
    if (length >= kMaxLength) throwKitError<RangeError>(1506, "The specified range is invalid.");
}

bool isLatin1(const rt::String& charSet) {
    std::string s = charSet.toLowerCase().str();
    // Names are compared in lower case. Only these charsets convert in readMultiByte and
    // writeMultiByte; any other name passes the bytes unchanged.
    return s == "iso-8859-1" || s == "latin1" || s == "us-ascii" || s == "ascii" || s == "windows-1252";
}

}  // namespace

// A zero or negative length gives an empty array.
ByteArray::ByteArray(int length) : bytes_(rt::make<rt::Bytes>(size_t(length > 0 ? length : 0))) {}

// A null reference gets fresh empty storage, so bytes_ is never null and members dereference it
// without checking.
ByteArray::ByteArray(const rt::Ref<rt::Bytes>& bytes) : bytes_(bytes ? bytes : rt::make<rt::Bytes>()) {}

ByteArray::ByteArray(const void* data, size_t length) : bytes_(rt::make<rt::Bytes>(data, length)) {}

void ByteArray::set_length(int length) {
    size_t n = length > 0 ? size_t(length) : 0;
    checkLength(n);
    buffer().resize(n);
    // Truncating pulls the position back: with length 10 and position 8, set_length(4) leaves the
    // position at 4. Growing leaves the position where it was.
    if (position_ > n) position_ = n;
}

// The position may be set past the end. Reads then throw the end-of-file error, and the next write
// fills the gap with zeros.
void ByteArray::set_position(int position) { position_ = position > 0 ? size_t(position) : 0; }

rt::String ByteArray::get_endian() const { return bigEndian_ ? Endian::kBigEndian : Endian::kLittleEndian; }

void ByteArray::set_endian(const rt::String& endian) {
    if (endian == Endian::kBigEndian) bigEndian_ = true;
    else if (endian == Endian::kLittleEndian) bigEndian_ = false;
    else throwKitError<ArgumentError>(2008, "Parameter endian must be one of the accepted values.");
}

const uint8_t* ByteArray::take(size_t count) {
    // The first test catches a position past the end before the unsigned subtraction could wrap.
    if (position_ > buffer().size() || buffer().size() - position_ < count)
        throwKitError<EOFError>(2030, "End of file was encountered.");
    // An empty array has no storage to point into.
    static const uint8_t nothing = 0;
    if (count == 0) return &nothing;
    const uint8_t* p = data() + position_;
    position_ += count;
    return p;
}

uint8_t* ByteArray::reserve(size_t count) {
    // With length 2 and position 5, writing 4 bytes resizes to 9; bytes 2 to 4 are zero-filled by
    // resize.
    size_t end = position_ + count;
    // The limit is checked before any resize, so an oversized write changes nothing.
    checkLength(end);
    if (end > buffer().size()) buffer().resize(end);
    uint8_t* p = data() + position_;
    position_ = end;
    return p;
}

// The value's bytes in the other order.
template <class U>
static U swapped(U v) {
    if constexpr (sizeof(U) == 2) return U(__builtin_bswap16(v));
    else if constexpr (sizeof(U) == 4) return U(__builtin_bswap32(v));
    else return U(__builtin_bswap64(v));
}

// float maps to uint32_t and double to uint64_t, so floating values are swapped as raw bit
// patterns copied with memcpy.
template <class T>
using UnsignedOf = std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;

template <class T>
T ByteArray::readNumber() {
    UnsignedOf<T> raw;
    std::memcpy(&raw, take(sizeof(T)), sizeof(T));
    // Example: bytes 00 00 01 00 read big-endian on a little-endian host load as 0x00010000 and
    // swap to 256.
    if (bigEndian_ != (std::endian::native == std::endian::big)) raw = swapped(raw);
    T value;
    std::memcpy(&value, &raw, sizeof(T));
    return value;
}

template <class T>
void ByteArray::writeNumber(T value) {
    UnsignedOf<T> raw;
    std::memcpy(&raw, &value, sizeof(T));
    if (bigEndian_ != (std::endian::native == std::endian::big)) raw = swapped(raw);
    std::memcpy(reserve(sizeof(T)), &raw, sizeof(T));
}

bool ByteArray::readBoolean() { return *take(1) != 0; }
int ByteArray::readByte() { return int8_t(*take(1)); }
int ByteArray::readUnsignedByte() { return *take(1); }
int ByteArray::readShort() { return readNumber<int16_t>(); }
int ByteArray::readUnsignedShort() { return readNumber<uint16_t>(); }
int ByteArray::readInt() { return readNumber<int32_t>(); }
// The result is a double so values above 2^31-1 stay positive.
double ByteArray::readUnsignedInt() { return readNumber<uint32_t>(); }
double ByteArray::readFloat() { return readNumber<float>(); }
double ByteArray::readDouble() { return readNumber<double>(); }

rt::String ByteArray::readUTF() {
    // The 16-bit length prefix is read in the array's current byte order.
    size_t length = readNumber<uint16_t>();
    size_t start = position_;
    try {
        return readUTFBytes(int(length));
    } catch (...) {
        // Steps back over the prefix too. If the prefix at 10 says 50 but only 20 bytes follow,
        // take throws and the position returns to 10.
        position_ = start - 2;  // a failed read leaves the position where it was
        throw;
    }
}

rt::String ByteArray::readUTFBytes(int length) {
    size_t n = length > 0 ? size_t(length) : 0;
    const char* p = reinterpret_cast<const char*>(take(n));
    // The text ends at the first NUL, as written strings do.
    size_t len = strnlen(p, n);
    return rt::String(p, len);
}

rt::String ByteArray::readMultiByte(int length, const rt::String& charSet) {
    size_t n = length > 0 ? size_t(length) : 0;
    rt::String raw(reinterpret_cast<const char*>(take(n)), n);
    // For Latin-1 names the raw bytes go through rt::Utf8::encode; for other names they are
    // returned as read.
    return isLatin1(charSet) ? rt::Utf8::encode(raw) : raw;
}

void ByteArray::readBytes(ByteArray* target, int offset, int length) {
    if (!target) throwKitError<TypeError>(2007, "Parameter bytes must be non-null.");
    size_t off = offset > 0 ? size_t(offset) : 0;
    // A zero or negative length means every byte left.
    size_t n = length > 0 ? size_t(length) : size_t(get_bytesAvailable());
    // Checked before take, so a refused copy leaves this array's position unmoved.
    checkLength(off + n);
    const uint8_t* src = take(n);
    // Resizing target could move this array's storage when both are the same object.
    std::vector<uint8_t> copy(src, src + n);  // target may be this array
    // target only grows, and its own position is untouched.
    if (target->buffer().size() < off + n) target->buffer().resize(off + n);
    if (n > 0) std::memcpy(target->data() + off, copy.data(), n);
}

void ByteArray::writeByte(int value) { *reserve(1) = uint8_t(value); }
// Passing through uint16_t keeps the low 16 bits: -1 writes FF FF.
void ByteArray::writeShort(int value) { writeNumber<uint16_t>(uint16_t(value)); }
void ByteArray::writeInt(int value) { writeNumber<int32_t>(value); }
// Going through int64_t keeps the bit pattern for both ranges: -1 and 4294967295 both write FF FF
// FF FF.
void ByteArray::writeUnsignedInt(double value) { writeNumber<uint32_t>(uint32_t(int64_t(value))); }
void ByteArray::writeFloat(double value) { writeNumber<float>(float(value)); }
void ByteArray::writeDouble(double value) { writeNumber<double>(value); }

void ByteArray::writeUTF(const rt::String& value) {
    // length() is also the byte count that writeUTFBytes writes, so it must fit the 16-bit prefix.
    if (value.length() > 65535) throwKitError<RangeError>(2006, "The supplied index is out of bounds.");
    writeNumber<uint16_t>(uint16_t(value.length()));
    writeUTFBytes(value);
}

void ByteArray::writeUTFBytes(const rt::String& value) { writeRaw(value.data(), value.length()); }

void ByteArray::writeMultiByte(const rt::String& value, const rt::String& charSet) {
    // Latin-1 names are decoded through rt::Utf8 before writing; other names write the text's
    // bytes unchanged.
    writeUTFBytes(isLatin1(charSet) ? rt::Utf8::decode(value) : value);
}

void ByteArray::writeBytes(const ByteArray* source, int offset, int length) {
    if (!source) throwKitError<TypeError>(2007, "Parameter bytes must be non-null.");
    size_t size = source->buffer().size();
    size_t off = offset > 0 ? size_t(offset) : 0;
    // An offset equal to the size is allowed and means nothing is left to copy.
    if (off > size) throwKitError<RangeError>(2006, "The supplied index is out of bounds.");
    size_t n = length > 0 ? size_t(length) : size - off;
    if (n > size - off) throwKitError<RangeError>(2006, "The supplied index is out of bounds.");
    // reserve may resize this array, which would move source's bytes when source is this.
    std::vector<uint8_t> copy(source->data() + off, source->data() + off + n);  // source may be this array
    writeRaw(copy.data(), n);
}

void ByteArray::writeRaw(const void* data, size_t length) {
    if (length) std::memcpy(reserve(length), data, length);
}

void ByteArray::clear() {
    // Empties the array and rewinds to 0; the byte order is kept.
    buffer().clear();
    position_ = 0;
}

void ByteArray::compress(const rt::Dynamic& algorithm) {
    auto format = compressionFormatOf(algorithm);
    // The whole buffer is compressed, whatever the position. The position is then set to the end,
    // so later writes append.
    buffer() = rt::zlib::deflate(buffer(), rt::zlib::kDefaultLevel, format);
    position_ = buffer().size();
}

void ByteArray::uncompress(const rt::Dynamic& algorithm) {
    auto format = compressionFormatOf(algorithm);
    std::vector<uint8_t> out;
    try {
        // Output is capped by kDefaultInflateLimit. The buffer is replaced only after success, so
        // a failure keeps the old content and position.
        out = rt::zlib::inflate(buffer(), rt::zlib::kDefaultInflateLimit, format);
    } catch (const rt::Thrown&) {
        throwKitError<IOError>(2058, "There was an error decompressing the data.");
    }
    buffer() = std::move(out);
    position_ = 0;
}

int ByteArray::getByteAt(int index) const {
    // Outside the array, reads give 0 and throw nothing.
    return index >= 0 && size_t(index) < buffer().size() ? buffer()[size_t(index)] : 0;
}

void ByteArray::setByteAt(int index, int value) {
    if (index < 0) throwKitError<RangeError>(2006, "The supplied index is out of bounds.");
    // setByteAt grows with zeros but never moves the position.
    checkLength(size_t(index) + 1);
    if (size_t(index) >= buffer().size()) buffer().resize(size_t(index) + 1);
    buffer()[size_t(index)] = uint8_t(value);
}

rt::Ref<ByteArray> ByteArray::readFile(const rt::String& path) {
    try {
        // On failure the result is null, except for a path that exists but is not a regular file,
        // where the original error is rethrown.
        return rt::make<ByteArray>(rt::File::getRegularBytes(path));
    } catch (const rt::Thrown&) {
        // A device, a FIFO or a folder is refused unread, with its reason: /dev/zero was read
        // to the read limit, a FIFO waited for a writer.
        std::error_code unknown;
        // The error_code overloads keep the check itself from throwing; a null path simply returns
        // null.
        if (!path.isNull() && std::filesystem::exists(path.str(), unknown) &&
            !std::filesystem::is_regular_file(path.str(), unknown))
            throw;
        return nullptr;
    }
}

void ByteArray::writeFile(const rt::String& path) const {
    try {
        rt::File::saveBytes(path, *bytes_);
    } catch (const rt::Thrown&) {
        // Any failure to save becomes IOError 2038 naming the path.
        throw rt::Thrown(
            rt::Dynamic(rt::make<IOError>(rt::String("Error #2038: Could not write file: ") + path, 2038)));
    }
}

rt::String ByteArray::toString() const {
    std::string_view v = bytes_->view();
    // Only a leading UTF-8 byte order mark is dropped; asString keeps it.
    if (v.size() >= 3 && v.substr(0, 3) == "\xEF\xBB\xBF") v.remove_prefix(3);
    return rt::String(v);
}

RT_REGISTER(ByteArray, "nme.utils.ByteArray", [](rt::ClassBuilder<ByteArray>& b) {
    b.constructor("size: Int = 0",
                  [](rt::Args a) -> rt::Dynamic { return rt::Dynamic(rt::make<ByteArray>(intArg(a, 0))); })
        // Its buffer has no lock and a write may move it.
        .threadUse(rt::ThreadUse::FirstUser)
        .property<&ByteArray::get_length, &ByteArray::set_length>("length")
        .property<&ByteArray::get_position, &ByteArray::set_position>("position")
        .property<&ByteArray::get_bytesAvailable>("bytesAvailable")
        .property<&ByteArray::get_endian, &ByteArray::set_endian>("endian")
        .method<&ByteArray::readBoolean>("readBoolean")
        .method<&ByteArray::readByte>("readByte")
        .method<&ByteArray::readUnsignedByte>("readUnsignedByte")
        .method<&ByteArray::readShort>("readShort")
        .method<&ByteArray::readUnsignedShort>("readUnsignedShort")
        .method<&ByteArray::readInt>("readInt")
        .method<&ByteArray::readUnsignedInt>("readUnsignedInt")
        .method<&ByteArray::readFloat>("readFloat")
        .method<&ByteArray::readDouble>("readDouble")
        .method<&ByteArray::readUTF>("readUTF")
        .method<&ByteArray::readUTFBytes>("readUTFBytes(length)")
        .method<&ByteArray::readMultiByte>("readMultiByte(length, charSet)")
        .method<&ByteArray::readBytes>("readBytes(target, offset, length)")
        .method<&ByteArray::writeBoolean>("writeBoolean(value)")
        .method<&ByteArray::writeByte>("writeByte(value)")
        .method<&ByteArray::writeShort>("writeShort(value)")
        .method<&ByteArray::writeInt>("writeInt(value)")
        .method<&ByteArray::writeUnsignedInt>("writeUnsignedInt(value)")
        .method<&ByteArray::writeFloat>("writeFloat(value)")
        .method<&ByteArray::writeDouble>("writeDouble(value)")
        .method<&ByteArray::writeUTF>("writeUTF(value)")
        .method<&ByteArray::writeUTFBytes>("writeUTFBytes(value)")
        .method<&ByteArray::writeMultiByte>("writeMultiByte(value, charSet)")
        .method<&ByteArray::writeBytes>("writeBytes(source, offset, length)")
        .method<&ByteArray::clear>("clear")
        .method<&ByteArray::compress>("compress(algorithm)")
        .method<&ByteArray::uncompress>("uncompress(algorithm)")
        .method<&ByteArray::deflate>("deflate")
        .method<&ByteArray::inflate>("inflate")
        // Script array access (bytes[i], from 0): past the end reads null, a write there grows the
        // array with zeros; a negative or fractional index is out of bounds for writes.
        .method("__get(index: Int): Int", 1,
                [](ByteArray& self, rt::Args a) -> rt::Dynamic {
                    const rt::Dynamic& index = rt::arg(a, 0);
                    // A non-integer, negative or past-end index reads null: with length 3,
                    // bytes[3] is null.
                    if (!index.isInt() || index.asInt() < 0 || index.asInt() >= self.get_length()) return {};
                    return rt::Dynamic(self.getByteAt(index.asInt()));
                })
        .method("__set(index: Int, value: Int)", 2,
                [](ByteArray& self, rt::Args a) -> rt::Dynamic {
                    const rt::Dynamic& index = rt::arg(a, 0);
                    const rt::Dynamic& value = rt::arg(a, 1);
                    if (!index.isInt()) throwKitError<RangeError>(2006, "The supplied index is out of bounds.");
                    if (!value.isNumber())
                        throwKitError<TypeError>(1034, "Type Coercion failed: a byte must be a number.");
                    const double byte = value.asFloat();
                    // fmod keeps the sign, and setByteAt keeps the low byte: 300 stores 44, -1
                    // stores 255, 256.5 stores 0, and NaN or infinity store 0.
                    self.setByteAt(index.asInt(), std::isfinite(byte) ? int(int64_t(std::fmod(byte, 256.0))) : 0);
                    return {};
                })
        .method<&ByteArray::writeFile>("writeFile(path)")
        .method<&ByteArray::toString>("toString")
        .method<&ByteArray::asString>("asString")
        .staticMethod<&ByteArray::readFile>("readFile(path)")
        .staticMethod<&ByteArray::fromBytes>("fromBytes(bytes)");
});

}  // namespace nme
