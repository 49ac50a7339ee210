#pragma once
// format.gfx.GfxBytes: records drawing calls as a compact byte stream (one opcode byte and its
// big-endian operands per call), replays a stream onto any Gfx, and stores a stream as text:
// unpadded Base64 of its zlib form.
#include "kit/utils/ByteArray.hpp"
#include "svg/gfx/Gfx.hpp"

namespace kestrin::svg::gfx {

class GfxBytes : public Gfx {
    RT_CLASS(GfxBytes)
public:
    // Uses the given array as it is (position and byte order) or a new empty one.
    explicit GfxBytes(rt::Ref<nme::ByteArray> buffer = nullptr);

    void size(double width, double height) override;
    void beginGradientFill(const Gradient& gradient) override;
    void beginFill(int color, double alpha) override;
    void endFill() override;
    void lineStyle(const LineStyle& style) override;
    void endLineStyle() override;
    void moveTo(double x, double y) override;
    void lineTo(double x, double y) override;
    void curveTo(double cx, double cy, double x, double y) override;
    void eof() override;

    // Replays the stream from its start up to its opcode 0. A stream that ends early fails with
    // the kit's end-of-file error, an unknown opcode with "Unknown gfx buffer format."; the calls
    // made before either stand.
    void iterate(Gfx& gfx);

    void writeRGB(int color);
    int readRGB();
    // One byte: 0 below 0, 255 above 255, else the integer part.
    void pushClipped(double v);

    rt::String toString() const override;
    // Fails on characters outside the alphabet, on data that is not one whole zlib stream, and
    // on streams that inflate past maxBytes.
    static rt::Ref<GfxBytes> fromString(const rt::String& text, size_t maxBytes = kMaxStreamBytes);

    const rt::Ref<nme::ByteArray>& buffer() const { return buffer_; }

    static constexpr size_t kMaxStreamBytes = 64u << 20;

private:
    int readByte() { return buffer_->readUnsignedByte(); }

    rt::Ref<nme::ByteArray> buffer_;
};

}  // namespace kestrin::svg::gfx
