#include "svg/gfx/GfxBytes.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "runtime/codec/BaseCode.hpp"
#include "runtime/codec/Compress.hpp"
#include "runtime/codec/Uncompress.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "svg/gfx/Gradient.hpp"
#include "svg/gfx/LineStyle.hpp"

namespace kestrin::svg::gfx {

namespace {

enum Opcode : int {
    kEof = 0, kSize = 1,
    kBeginFill = 10, kBeginGradientFill = 11, kEndFill = 12,
    kLineStyle = 20, kEndLineStyle = 21,
    kMoveTo = 30, kLineTo = 31, kCurveTo = 32,
};

// Null enumeration values are written as a byte that no table reaches, so they read back null.
constexpr int kNullIndexByte = 255;
// The stop count is one byte.
constexpr size_t kMaxStops = 255;

constexpr const char* kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

const rt::BaseCode& baseCode() {
    static const rt::Ref<rt::BaseCode> code = rt::make<rt::BaseCode>(kBase64);
    return *code;
}

int indexByte(int index) { return index < 0 || index > 254 ? kNullIndexByte : index; }
int indexFrom(int byte, const DrawEnum& table) { return byte < table.size() ? byte : kNoValue; }

[[noreturn]] void endOfFile() { rt::throwError("End of file was encountered"); }

}  // namespace

GfxBytes::GfxBytes(rt::Ref<rt::Bytes> buffer) : buffer_(buffer ? buffer : rt::make<rt::Bytes>()) {}

void GfxBytes::writeByte(int v) {
    auto& bytes = buffer_->buffer();
    if (size_t(position_) < bytes.size()) bytes[size_t(position_)] = uint8_t(v);
    else bytes.push_back(uint8_t(v));
    ++position_;
}

void GfxBytes::writeFloat(double v) {
    uint32_t bits = std::bit_cast<uint32_t>(float(v));
    for (int shift = 24; shift >= 0; shift -= 8) writeByte(int((bits >> shift) & 0xFF));
}

void GfxBytes::writeRGB(int color) {
    writeByte((color >> 16) & 0xFF);
    writeByte((color >> 8) & 0xFF);
    writeByte(color & 0xFF);
}

void GfxBytes::pushClipped(double v) {
    // NaN counts as 0, so no value escapes the byte range.
    writeByte(v > 255 ? 255 : v >= 0 ? int(v) : 0);
}

int GfxBytes::readByte() {
    if (size_t(position_) >= buffer_->size()) endOfFile();
    return buffer_->buffer()[size_t(position_++)];
}

double GfxBytes::readFloat() {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits = (bits << 8) | uint32_t(readByte());
    return double(std::bit_cast<float>(bits));
}

int GfxBytes::readRGB() {
    int r = readByte(), g = readByte();
    return (r << 16) | (g << 8) | readByte();
}

void GfxBytes::size(double width, double height) {
    writeByte(kSize);
    writeFloat(width);
    writeFloat(height);
}

void GfxBytes::beginGradientFill(const Gradient& g) {
    writeByte(kBeginGradientFill);
    writeByte(indexByte(g.type));
    const size_t stops = std::min(g.colors.size(), kMaxStops);
    writeByte(int(stops));
    for (size_t i = 0; i < stops; ++i) {
        writeRGB(g.colors[i]);
        pushClipped(i < g.alphas.size() ? g.alphas[i] * 255 : 0);
        pushClipped(i < g.ratios.size() ? g.ratios[i] : 0);
    }
    for (double v : {g.matrix.a, g.matrix.b, g.matrix.c, g.matrix.d, g.matrix.tx, g.matrix.ty}) writeFloat(v);
    writeByte(indexByte(g.spread));
    writeByte(indexByte(g.interp));
    writeFloat(g.focus);
}

void GfxBytes::beginFill(int color, double alpha) {
    writeByte(kBeginFill);
    writeRGB(color);
    writeFloat(alpha);
}

void GfxBytes::endFill() { writeByte(kEndFill); }

void GfxBytes::lineStyle(const LineStyle& s) {
    writeByte(kLineStyle);
    writeFloat(s.thickness);
    writeRGB(s.color);
    writeFloat(s.alpha);
    writeByte(s.pixelHinting ? 1 : 0);
    writeByte(indexByte(s.scaleMode));
    writeByte(indexByte(s.capsStyle));
    writeByte(indexByte(s.jointStyle));
    writeFloat(s.miterLimit);
}

void GfxBytes::endLineStyle() { writeByte(kEndLineStyle); }

void GfxBytes::moveTo(double x, double y) {
    writeByte(kMoveTo);
    writeFloat(x);
    writeFloat(y);
}

void GfxBytes::lineTo(double x, double y) {
    writeByte(kLineTo);
    writeFloat(x);
    writeFloat(y);
}

void GfxBytes::curveTo(double cx, double cy, double x, double y) {
    writeByte(kCurveTo);
    for (double v : {cx, cy, x, y}) writeFloat(v);
}

void GfxBytes::eof() { writeByte(kEof); }

void GfxBytes::iterate(Gfx& gfx) {
    position_ = 0;
    for (;;) {
        const int op = readByte();
        switch (op) {
        case kEof:
            return;
        case kSize: {
            double w = readFloat();
            gfx.size(w, readFloat());
            break;
        }
        case kBeginFill: {
            int color = readRGB();
            gfx.beginFill(color, readFloat());
            break;
        }
        case kBeginGradientFill: {
            auto g = rt::make<Gradient>();
            int type = readByte();
            if (type >= gradientTypes.size())
                rt::throwError(rt::String::fromInt(type) + " is not a valid enum constructor index");
            g->type = type;
            for (int n = readByte(); n > 0; --n) {
                g->colors.push_back(readRGB());
                g->alphas.push_back(readByte() / 255.0);
                g->ratios.push_back(readByte());
            }
            for (double* v : {&g->matrix.a, &g->matrix.b, &g->matrix.c, &g->matrix.d, &g->matrix.tx, &g->matrix.ty})
                *v = readFloat();
            g->spread = indexFrom(readByte(), spreadMethods);
            g->interp = indexFrom(readByte(), interpolationMethods);
            g->focus = readFloat();
            gfx.beginGradientFill(*g);
            break;
        }
        case kEndFill:
            gfx.endFill();
            break;
        case kLineStyle: {
            auto s = rt::make<LineStyle>();
            s->thickness = readFloat();
            s->color = readRGB();
            s->alpha = readFloat();
            s->pixelHinting = readByte() != 0;
            // The stream's scale modes stop before OPENGL, which therefore reads back null.
            int mode = readByte();
            s->scaleMode = mode < scaleMode::OPENGL ? mode : kNoValue;
            s->capsStyle = indexFrom(readByte(), capsStyles);
            s->jointStyle = indexFrom(readByte(), jointStyles);
            s->miterLimit = readFloat();
            gfx.lineStyle(*s);
            break;
        }
        case kEndLineStyle:
            gfx.endLineStyle();
            break;
        case kMoveTo:
        case kLineTo: {
            double x = readFloat(), y = readFloat();
            op == kMoveTo ? gfx.moveTo(x, y) : gfx.lineTo(x, y);
            break;
        }
        case kCurveTo: {
            double cx = readFloat(), cy = readFloat(), x = readFloat();
            gfx.curveTo(cx, cy, x, readFloat());
            break;
        }
        default:
            rt::throwError("Unknown gfx buffer format.");
        }
    }
}

rt::String GfxBytes::toString() const {
    auto copy = rt::make<rt::Bytes>(buffer_->buffer());
    // Later writes append, as after a full read of the buffer.
    position_ = buffer_->length();
    auto packed = rt::Compress::run(copy, 8);
    auto text = baseCode().encode(rt::ByteSpan(packed->data(), packed->size()));
    return rt::String(reinterpret_cast<const char*>(text.data()), text.size());
}

rt::Ref<GfxBytes> GfxBytes::fromString(const rt::String& text, size_t maxBytes) {
    auto packed = rt::make<rt::Bytes>(baseCode().decode(rt::ByteSpan(reinterpret_cast<const uint8_t*>(text.data()), text.length())));
    return rt::make<GfxBytes>(rt::Uncompress::run(packed, maxBytes));
}

namespace {
// A table of the stream as scripts see it: the constructor names by index.
rt::Dynamic names(const DrawEnum& table, int count = -1) {
    auto out = rt::make<rt::Array>();
    for (int i = 0; i < (count < 0 ? table.size() : count); ++i) out->push(table.nameOf(i));
    return rt::Dynamic(out);
}
}  // namespace

RT_REGISTER(GfxBytes, "format.gfx.GfxBytes", [](rt::ClassBuilder<GfxBytes>& b) {
    b.extends<Gfx>()
        .constructor<rt::Ref<rt::Bytes>>()
        .property<&GfxBytes::buffer>("buffer")
        .method("iterate", 1, [](GfxBytes& self, rt::Args a) {
            Gfx* target = a.empty() ? nullptr : a[0].as<Gfx>();
            if (!target) rt::throwError("GfxBytes.iterate: Gfx expected");
            self.iterate(*target);
            return rt::Dynamic();
        })
        .method<&GfxBytes::readRGB>("readRGB")
        .method<&GfxBytes::writeRGB>("writeRGB")
        .method<&GfxBytes::pushClipped>("pushClipped")
        .method<&GfxBytes::toString>("toString")
        .constant("base64", rt::Dynamic(kBase64))
        .staticMethod("fromString", 1, [](rt::Args a) {
            return rt::Dynamic(GfxBytes::fromString(rt::Convert<rt::String>::from(a.empty() ? rt::Dynamic() : a[0])));
        })
        .constant("scaleModes", names(scaleModes, scaleMode::OPENGL))
        .constant("capsStyles", names(capsStyles))
        .constant("jointStyles", names(jointStyles))
        .constant("spreadMethods", names(spreadMethods))
        .constant("interpolationMethods", names(interpolationMethods));
});

}  // namespace kestrin::svg::gfx
