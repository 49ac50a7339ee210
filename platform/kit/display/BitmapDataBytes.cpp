// BitmapData to and from ByteArrays: raw pixels, encoded files, decoding.
#include "kit/display/BitmapData.hpp"

#include "kit/geom/Rectangle.hpp"
#include "kit/raster/ImageCodec.hpp"
#include "kit/utils/ByteArray.hpp"
#include "runtime/core/Error.hpp"

namespace nme {

// A null rect means the whole bitmap. Either way the area is clipped to the surface, so the loops
// that use it stay inside the pixels.
static PixelRect areaOf(const Rectangle* rect, const Surface& s) {
    PixelRect r = rect ? PixelRect::from(*rect) : PixelRect{0, 0, s.width, s.height};
    return r.clippedTo(s);
}

rt::Ref<ByteArray> BitmapData::getPixels(const Rectangle* rect) const {
    requireLive();
    PixelRect r = areaOf(rect, pixels_);
    auto out = rt::make<ByteArray>();
    auto& buf = out->buffer();
    // Four bytes per pixel. The sizes are multiplied as size_t so a large area cannot overflow
    // int.
    buf.reserve(size_t(r.width) * size_t(r.height) * 4);
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) {
            // Storage is premultiplied, so each pixel goes back to straight ARGB before its bytes
            // go out, alpha first.
            uint32_t p = unpremultiply(pixels_.at(x, y));
            buf.insert(buf.end(), {uint8_t(p >> 24), uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
        }
    return out;
}

void BitmapData::setPixels(const Rectangle* rect, ByteArray* bytes) {
    requireLive();
    if (!bytes) rt::throwError("BitmapData.setPixels: bytes is null");
    PixelRect r = areaOf(rect, pixels_);
    bool complete = true;
    for (int y = r.y; y < r.y + r.height && complete; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) {
            // A short read ends the inner loop through break and the outer one through complete.
            // The pixels already written stay.
            if (bytes->get_bytesAvailable() < 4) {
                complete = false;
                break;
            }
            const uint8_t* p = bytes->data() + bytes->get_position();
            bytes->set_position(bytes->get_position() + 4);
            // The four bytes are read big-endian, alpha first, the same order getPixels writes.
            // The position has already moved past them.
            setPixelArgb(pixels_, x, y, uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3],
                         transparent_);
        }
    // Called even after a short read, so the pixels written before the error still reach the
    // renderer.
    changed();
    if (!complete) rt::throwError("BitmapData.setPixels: End of file was encountered");
}

rt::Ref<ByteArray> BitmapData::encode(const rt::Dynamic& formatOrRect, const rt::Dynamic& qualityOrFormat) const {
    requireLive();
    std::vector<uint8_t> bytes;
    // The Rectangle form copies the area into a surface of its own and encodes that at quality
    // 0.9. Its second argument is the format, or png when it is not a string.
    if (auto* rect = formatOrRect.as<Rectangle>()) {
        PixelRect r = areaOf(rect, pixels_);
        Surface part(r.width, r.height);
        nme::copyPixels(part, pixels_, r, 0, 0, nullptr, 0, 0, false, true);
        rt::String format = qualityOrFormat.isString() ? qualityOrFormat.rawString() : rt::String("png");
        bytes = fromSurface(std::move(part), transparent_)->encodeBytes(format, 0.9);
    } else {
        rt::String format = formatOrRect.isString() ? formatOrRect.rawString() : rt::String("png");
        bytes = encodeBytes(format, qualityOrFormat.isNull() ? 0.9 : qualityOrFormat.asFloat());
    }
    if (bytes.empty()) rt::throwError("BitmapData.encode: nothing to encode");
    return rt::make<ByteArray>(bytes.data(), bytes.size());
}

rt::Ref<BitmapData> BitmapData::loadFromByteArray(const ByteArray* bytes, const ByteArray* rawAlpha) {
    if (!bytes) rt::throwError("BitmapData.loadFromBytes: bytes is null");
    auto b = loadFromBytes(bytes->data(), bytes->buffer().size());
    if (rawAlpha) {
        Surface& s = b->pixels_;
        const auto& alpha = rawAlpha->buffer();
        for (size_t i = 0; i < s.pixels.size() && i < alpha.size(); ++i)
            s.pixels[i] = premultiply((unpremultiply(s.pixels[i]) & 0xFFFFFF) | uint32_t(alpha[i]) << 24);
    }
    return b;
}

}  // namespace nme
