#pragma once
// format.gfx.GfxBytes: records drawing calls as a compact byte stream (one opcode byte and its
// big-endian operands per call), replays a stream onto any Gfx, and stores a stream as text:
// unpadded Base64 of its zlib form.
#include "runtime/io/Bytes.hpp"
#include "svg/gfx/Gfx.hpp"

namespace kestrin::svg::gfx {

class GfxBytes : public Gfx {
    RT_CLASS(GfxBytes)
public:
    // Uses the given bytes (written from their start) or a new empty buffer.
    explicit GfxBytes(rt::Ref<rt::Bytes> buffer = nullptr);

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
    // "End of file was encountered", an unknown opcode with "Unknown gfx buffer format."; the
    // calls made before either stand.
    void iterate(Gfx& gfx);

    void writeRGB(int color);
    int readRGB();
    // One byte: 0 below 0, 255 above 255, else the integer part.
    void pushClipped(double v);

    rt::String toString() const override;
    // Fails on characters outside the alphabet, on data that is not one whole zlib stream, and
    // on streams that inflate past maxBytes.
    static rt::Ref<GfxBytes> fromString(const rt::String& text, size_t maxBytes = kMaxStreamBytes);

    const rt::Ref<rt::Bytes>& buffer() const { return buffer_; }
    int position() const { return position_; }

    static constexpr size_t kMaxStreamBytes = 64u << 20;

private:
    void writeByte(int v);
    void writeFloat(double v);
    int readByte();
    double readFloat();

    rt::Ref<rt::Bytes> buffer_;
    mutable int position_ = 0;  // toString leaves it at the end, as a full read would
};

}  // namespace kestrin::svg::gfx
