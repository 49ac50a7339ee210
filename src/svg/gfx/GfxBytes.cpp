/*
 * Records drawing calls into a ByteArray and plays them back. Each override writes an opcode byte
 * and its operands at the array's current position. iterate rewinds to the start and reads the
 * same layouts back as calls on another Gfx, stopping at opcode 0. Enumeration indices travel as
 * single bytes, with 255 for null. toString compresses the whole array and encodes it with the
 * kBase64 alphabet, and fromString reverses that into a new GfxBytes.
 */
#include "svg/gfx/GfxBytes.hpp"

#include <algorithm>
#include <mutex>

#include "runtime/codec/BaseCode.hpp"
#include "runtime/codec/Compress.hpp"
#include "runtime/codec/Uncompress.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "svg/gfx/Gradient.hpp"
#include "svg/gfx/LineStyle.hpp"

namespace kestrin::svg::gfx {

namespace {

// These numbers are the stream format: stored streams and fromString text depend on them, so they
// must keep their values.
enum Opcode : int {
    kEof = 0,
    kSize = 1,
    kBeginFill = 10,
    kBeginGradientFill = 11,
    kEndFill = 12,
    kLineStyle = 20,
    kEndLineStyle = 21,
    kMoveTo = 30,
    kLineTo = 31,
    kCurveTo = 32,
};

// Null enumeration values are written as a byte that no table reaches, so they read back null.
constexpr int kNullIndexByte = 255;
// The stop count is one byte.
constexpr size_t kMaxStops = 255;

constexpr const char* kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Built at the first text conversion; scripts see null until then.
rt::Ref<rt::BaseCode> builtCode;
std::once_flag codeBuilt;

// call_once builds the coder exactly once, even when the first conversions run on several threads
// at the same time.
const rt::BaseCode& baseCode() {
    std::call_once(codeBuilt, [] { builtCode = rt::make<rt::BaseCode>(kBase64); });
    return *builtCode;
}

rt::Dynamic baseCodeValue() { return builtCode ? rt::Dynamic(builtCode) : rt::Dynamic(); }

// E.g. spread::REFLECT writes 2, while kNoValue (-1) and anything above 254 write 255.
int indexByte(int index) { return index < 0 || index > 254 ? kNullIndexByte : index; }
// Any byte the table does not reach reads back null: e.g. 255, or 3 for the three spread methods.
int indexFrom(int byte, const DrawEnum& table) { return byte < table.size() ? byte : kNoValue; }

}  // namespace

GfxBytes::GfxBytes(rt::Ref<nme::ByteArray> buffer) : buffer_(buffer ? buffer : rt::make<nme::ByteArray>()) {}

// Three bytes, red first; bits above the low 24 are dropped, so 0x12345678 writes 0x34, 0x56,
// 0x78.
void GfxBytes::writeRGB(int color) {
    buffer_->writeByte((color >> 16) & 0xFF);
    buffer_->writeByte((color >> 8) & 0xFF);
    buffer_->writeByte(color & 0xFF);
}

// E.g. 300 writes 255, 12.9 writes 12 and -3 writes 0.
void GfxBytes::pushClipped(double v) {
    // NaN counts as 0, so no value escapes the byte range.
    buffer_->writeByte(v > 255 ? 255 : v >= 0 ? int(v) : 0);
}

int GfxBytes::readRGB() {
    // r and g are read into variables first to fix the byte order, because the operands of one
    // expression may be evaluated in any order.
    int r = readByte(), g = readByte();
    return (r << 16) | (g << 8) | readByte();
}

void GfxBytes::size(double width, double height) {
    buffer_->writeByte(kSize);
    buffer_->writeFloat(width);
    buffer_->writeFloat(height);
}

// Layout: opcode, type byte and stop count; then, per stop, three colour bytes, an alpha byte and
// a ratio byte; then six matrix floats, the spread byte, the interpolation byte and the focus
// float.
void GfxBytes::beginGradientFill(const Gradient& g) {
    buffer_->writeByte(kBeginGradientFill);
    buffer_->writeByte(indexByte(g.type));
    // Stops past 255 are dropped so the count fits its byte; extra alphas or ratios are ignored,
    // and missing ones write 0.
    const size_t stops = std::min(g.colors.size(), kMaxStops);
    buffer_->writeByte(int(stops));
    for (size_t i = 0; i < stops; ++i) {
        writeRGB(g.colors[i]);
        // An alpha of 0.5 gives 127.5, which is stored as 127 and reads back as 127/255, about
        // 0.498.
        pushClipped(i < g.alphas.size() ? g.alphas[i] * 255 : 0);
        pushClipped(i < g.ratios.size() ? g.ratios[i] : 0);
    }
    const nme::geom::Affine& m = *g.matrix;
    for (double v : {m.a, m.b, m.c, m.d, m.tx, m.ty}) buffer_->writeFloat(v);
    buffer_->writeByte(indexByte(g.spread));
    buffer_->writeByte(indexByte(g.interp));
    buffer_->writeFloat(g.focus);
}

// Layout: opcode, three colour bytes, alpha float; the colour's top byte is lost.
void GfxBytes::beginFill(int color, double alpha) {
    buffer_->writeByte(kBeginFill);
    writeRGB(color);
    buffer_->writeFloat(alpha);
}

void GfxBytes::endFill() { buffer_->writeByte(kEndFill); }

// The kLineStyle case reads this layout back in the same order: thickness, colour, alpha, hinting
// byte, three enumeration bytes, miter limit.
void GfxBytes::lineStyle(const LineStyle& s) {
    buffer_->writeByte(kLineStyle);
    buffer_->writeFloat(s.thickness);
    writeRGB(s.color);
    buffer_->writeFloat(s.alpha);
    buffer_->writeByte(s.pixelHinting ? 1 : 0);
    buffer_->writeByte(indexByte(s.scaleMode));
    buffer_->writeByte(indexByte(s.capsStyle));
    buffer_->writeByte(indexByte(s.jointStyle));
    buffer_->writeFloat(s.miterLimit);
}

void GfxBytes::endLineStyle() { buffer_->writeByte(kEndLineStyle); }

void GfxBytes::moveTo(double x, double y) {
    buffer_->writeByte(kMoveTo);
    buffer_->writeFloat(x);
    buffer_->writeFloat(y);
}

void GfxBytes::lineTo(double x, double y) {
    buffer_->writeByte(kLineTo);
    buffer_->writeFloat(x);
    buffer_->writeFloat(y);
}

void GfxBytes::curveTo(double cx, double cy, double x, double y) {
    buffer_->writeByte(kCurveTo);
    for (double v : {cx, cy, x, y}) buffer_->writeFloat(v);
}

// Without this byte at the end, iterate reads past the data and fails with the kit's end-of-file
// error.
void GfxBytes::eof() { buffer_->writeByte(kEof); }

void GfxBytes::iterate(Gfx& gfx) {
    // Replays from byte 0 whatever has been written since, and leaves the position just after the
    // opcode 0 it reads.
    buffer_->set_position(0);
    for (;;) {
        const int op = readByte();
        switch (op) {
            case kEof:
                return;
            case kSize: {
                // The width is read into a variable first because the evaluation order of
                // arguments is unspecified; the same holds for the colour, coordinates and control
                // points below.
                double w = buffer_->readFloat();
                gfx.size(w, buffer_->readFloat());
                break;
            }
            case kBeginFill: {
                int color = readRGB();
                gfx.beginFill(color, buffer_->readFloat());
                break;
            }
            case kBeginGradientFill: {
                auto g = rt::make<Gradient>();
                int type = readByte();
                // Unlike spread and interpolation, a type byte outside the table throws, and that
                // includes the 255 written for a null type.
                if (type >= gradientTypes.size())
                    rt::throwError(rt::String::fromInt(type) + " is not a valid enum constructor index");
                g->type = type;
                // The count byte gives 0 to 255 stops; each alpha comes back as byte/255 and each
                // ratio as the stored integer.
                for (int n = readByte(); n > 0; --n) {
                    g->colors.push_back(readRGB());
                    g->alphas.push_back(readByte() / 255.0);
                    g->ratios.push_back(readByte());
                }
                nme::geom::Affine& m = *g->matrix;
                for (double* v : {&m.a, &m.b, &m.c, &m.d, &m.tx, &m.ty}) *v = buffer_->readFloat();
                g->spread = indexFrom(readByte(), spreadMethods);
                g->interp = indexFrom(readByte(), interpolationMethods);
                g->focus = buffer_->readFloat();
                gfx.beginGradientFill(*g);
                break;
            }
            case kEndFill:
                gfx.endFill();
                break;
            case kLineStyle: {
                auto s = rt::make<LineStyle>();
                s->thickness = buffer_->readFloat();
                s->color = readRGB();
                s->alpha = buffer_->readFloat();
                s->pixelHinting = readByte() != 0;
                // The stream's scale modes stop before OPENGL, which therefore reads back null.
                int mode = readByte();
                // scaleMode::OPENGL is 4, so bytes 0 to 3 map to themselves, and 4 or 255 read
                // back null.
                s->scaleMode = mode < scaleMode::OPENGL ? mode : kNoValue;
                s->capsStyle = indexFrom(readByte(), capsStyles);
                s->jointStyle = indexFrom(readByte(), jointStyles);
                s->miterLimit = buffer_->readFloat();
                gfx.lineStyle(*s);
                break;
            }
            case kEndLineStyle:
                gfx.endLineStyle();
                break;
            case kMoveTo:
            case kLineTo: {
                double x = buffer_->readFloat(), y = buffer_->readFloat();
                op == kMoveTo ? gfx.moveTo(x, y) : gfx.lineTo(x, y);
                break;
            }
            case kCurveTo: {
                double cx = buffer_->readFloat(), cy = buffer_->readFloat(), x = buffer_->readFloat();
                gfx.curveTo(cx, cy, x, buffer_->readFloat());
                break;
            }
            default:
                rt::throwError("Unknown gfx buffer format.");
        }
    }
}

rt::String GfxBytes::toString() const {
    // The copy holds every byte of the array, whatever its position.
    auto copy = rt::make<rt::Bytes>(buffer_->buffer());
    // Later writes append, as after a full read of the buffer.
    buffer_->set_position(buffer_->get_length());
    auto packed = rt::Compress::run(copy, 8);
    auto text = baseCode().encode(rt::ByteSpan(packed->data(), packed->size()));
    return rt::String(reinterpret_cast<const char*>(text.data()), text.size());
}

rt::Ref<GfxBytes> GfxBytes::fromString(const rt::String& text, size_t maxBytes) {
    auto packed = rt::make<rt::Bytes>(
        baseCode().decode(rt::ByteSpan(reinterpret_cast<const uint8_t*>(text.data()), text.length())));
    return rt::make<GfxBytes>(rt::make<nme::ByteArray>(rt::Uncompress::run(packed, maxBytes)));
}

namespace {
// A table of the stream as scripts see it: the constructor names by index.
rt::Dynamic names(const DrawEnum& table, int count = -1) {
    auto out = rt::make<rt::Array>();
    // A count stops the table early: scaleModes passes OPENGL and lists only the four modes a
    // stream keeps.
    for (int i = 0; i < (count < 0 ? table.size() : count); ++i) out->push(table.nameOf(i));
    return rt::Dynamic(out);
}
}  // namespace

RT_REGISTER(GfxBytes, "format.gfx.GfxBytes", [](rt::ClassBuilder<GfxBytes>& b) {
    b.extends<Gfx>()
        .constructor<rt::Ref<nme::ByteArray>>("buffer")
        .property<&GfxBytes::buffer>("buffer")
        .method("iterate(gfx: Gfx): Void", 1,
                [](GfxBytes& self, rt::Args a) {
                    // An empty argument list, or a value not taken as a Gfx, throws before any of
                    // the stream is read.
                    Gfx* target = a.empty() ? nullptr : a[0].as<Gfx>();
                    if (!target) rt::throwError("GfxBytes.iterate: Gfx expected");
                    self.iterate(*target);
                    return rt::Dynamic();
                })
        .method<&GfxBytes::readRGB>("readRGB")
        .method<&GfxBytes::writeRGB>("writeRGB(color)")
        .method<&GfxBytes::pushClipped>("pushClipped(v)")
        .method<&GfxBytes::toString>("toString")
        .constant("base64", rt::Dynamic(kBase64))
        .staticProperty<&baseCodeValue>("baseCode")
        .staticMethod("fromString(text: String): GfxBytes", 1,
                      [](rt::Args a) {
                          // A missing argument is converted from null, and fromString then runs
                          // with the default size cap.
                          return rt::Dynamic(
                              GfxBytes::fromString(rt::Convert<rt::String>::from(a.empty() ? rt::Dynamic() : a[0])));
                      })
        .constant("scaleModes", names(scaleModes, scaleMode::OPENGL))
        .constant("capsStyles", names(capsStyles))
        .constant("jointStyles", names(jointStyles))
        .constant("spreadMethods", names(spreadMethods))
        .constant("interpolationMethods", names(interpolationMethods));
});

}  // namespace kestrin::svg::gfx
