// Running a filter chain over premultiplied pixels: each step reads the results it names and
// writes one of the source's size.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "kit/filters/FilterKernels.hpp"
#include "svg/render/FilterChain.hpp"
#include "svg/render/RasterDraw.hpp"

namespace kestrin::svg::render {

using nme::Surface;
using nme::geom::Box;

namespace {

// Channels as fractions of one, so the compositing formulas below work on real numbers and round
// to bytes only once, in pack.
struct Rgba {
    double r, g, b, a;  // premultiplied, 0..1
};

// Pixels are ARGB words: alpha in the top byte, then red, green and blue. For example, 0x80800000
// unpacks to r = a ≈ 0.502 and g = b = 0.
Rgba unpack(uint32_t p) {
    return {((p >> 16) & 0xFF) / 255.0, ((p >> 8) & 0xFF) / 255.0, (p & 0xFF) / 255.0, (p >> 24) / 255.0};
}

uint32_t pack(Rgba c) {
    // Clamping to 0..1 and adding 0.5 before truncating rounds to the nearest byte, so 0.5 becomes
    // 128.
    auto byte = [](double v) { return uint32_t(std::clamp(v, 0.0, 1.0) * 255 + 0.5); };
    const uint32_t a = byte(c.a);
    // Premultiplied colour never exceeds its alpha.
    auto channel = [&](double v) { return std::min(byte(v), a); };
    // Capping each colour byte at the alpha byte keeps rounding from breaking that rule. With a =
    // 0.3 the alpha packs to 77, so a red of 0.31 (79) is stored as 77.
    return a << 24 | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

// Straight sRGB bytes to linear light and back, by table.
const std::array<uint8_t, 256>& toLinear() {
    // Built once, on the first call, with the sRGB decoding curve. 128 maps to 55, and because the
    // table is eight-bit, inputs 0 to 6 all map to 0.
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            const double l = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
            t[size_t(i)] = uint8_t(std::lround(l * 255));
        }
        return t;
    }();
    return table;
}

const std::array<uint8_t, 256>& toSRGB() {
    // The inverse curve, also built once on first call; 55 maps back to 128.
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double l = i / 255.0;
            const double c = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
            t[size_t(i)] = uint8_t(std::lround(c * 255));
        }
        return t;
    }();
    return table;
}

// Takes a straight (not premultiplied) pixel, since the curves apply to colour before it is scaled
// by alpha. The alpha byte passes through unchanged.
uint32_t mapColor(uint32_t straight, const std::array<uint8_t, 256>& t) {
    return (straight & 0xFF000000u) | uint32_t(t[(straight >> 16) & 0xFF]) << 16 |
           uint32_t(t[(straight >> 8) & 0xFF]) << 8 | t[straight & 0xFF];
}

// Each pixel is unpremultiplied, mapped and premultiplied again. All-zero pixels are skipped, as
// both tables send 0 to 0.
void convert(Surface& s, const std::array<uint8_t, 256>& t) {
    for (uint32_t& p : s.pixels)
        if (p) p = nme::premultiply(mapColor(nme::unpremultiply(p), t));
}

// This is SourceAlpha: with premultiplied pixels, zeroing the colour bytes leaves black at the
// same alpha.
Surface alphaOf(const Surface& s) {
    Surface out = s;
    for (uint32_t& p : out.pixels) p &= 0xFF000000u;
    return out;
}

// The per-pixel combination of two surfaces of one size.
template <class F>
Surface combine(const Surface& a, const Surface& b, F f) {
    // The output takes a's size and b is indexed at the same positions, so b must hold at least as
    // many pixels as a.
    Surface out(a.width, a.height);
    for (size_t i = 0; i < out.pixels.size(); ++i) out.pixels[i] = pack(f(unpack(a.pixels[i]), unpack(b.pixels[i])));
    return out;
}

// Source-over on premultiplied values: each channel of a, plus b's weighted by what a leaves
// uncovered. A half-opaque a (r 0.5, a 0.5) over opaque red b gives r 1, a 1.
Rgba over(Rgba a, Rgba b) {
    const double k = 1 - a.a;
    return {a.r + b.r * k, a.g + b.g * k, a.b + b.b * k, a.a + b.a * k};
}

using Operator = FilterStep::Operator;
using Blend = FilterStep::Blend;

// All operators act on premultiplied fractions, with a as the first input and b the second. k is
// read only by Arithmetic, and Over ends at the shared source-over after the switch.
Surface composite(const Surface& a, const Surface& b, Operator op, const std::array<double, 4>& k = {}) {
    auto scaled = [](Rgba c, double k) { return Rgba{c.r * k, c.g * k, c.b * k, c.a * k}; };
    auto sum = [](Rgba x, Rgba y) { return Rgba{x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; };
    switch (op) {
        case Operator::In:
            return combine(a, b, [&](Rgba x, Rgba y) { return scaled(x, y.a); });
        case Operator::Out:
            return combine(a, b, [&](Rgba x, Rgba y) { return scaled(x, 1 - y.a); });
        case Operator::Atop:
            return combine(a, b, [&](Rgba x, Rgba y) { return sum(scaled(x, y.a), scaled(y, 1 - x.a)); });
        case Operator::Xor:
            return combine(a, b, [&](Rgba x, Rgba y) { return sum(scaled(x, 1 - y.a), scaled(y, 1 - x.a)); });
        // Arithmetic applies k1·a·b + k2·a + k3·b + k4 to every channel, alpha included, clamps to
        // 0..1 and caps colour at the new alpha. With k = (0, 1, 1, 0), reds of 0.4 and 0.7 add to
        // 1.1 and clamp to 1.
        case Operator::Arithmetic: {
            const auto [k1, k2, k3, k4] = k;
            return combine(a, b, [&](Rgba x, Rgba y) {
                auto f = [&](double p, double q) { return std::clamp(k1 * p * q + k2 * p + k3 * q + k4, 0.0, 1.0); };
                Rgba r{f(x.r, y.r), f(x.g, y.g), f(x.b, y.b), f(x.a, y.a)};
                return Rgba{std::min(r.r, r.a), std::min(r.g, r.a), std::min(r.b, r.a), r.a};
            });
        }
        case Operator::Over:
            break;
    }
    return combine(a, b, over);
}

// Each mode mixes colour per channel with both alphas at hand; Normal breaks out to plain
// source-over.
Surface blend(const Surface& a, const Surface& b, Blend mode) {
    // a over b, its colour mixed with b's as the mode says where both are.
    auto mix = [&](auto channel) {
        // Alpha is x.a + y.a − x.a·y.a whatever the mode, so only colour depends on the channel
        // function.
        return combine(a, b, [&](Rgba x, Rgba y) {
            auto c = [&](double p, double q) { return channel(p, q, x.a, y.a); };
            return Rgba{c(x.r, y.r), c(x.g, y.g), c(x.b, y.b), x.a + y.a - x.a * y.a};
        });
    };
    switch (mode) {
        case Blend::Multiply:
            // With both sides opaque this reduces to p·q, so two greys of 0.5 give 0.25. Where one
            // side is transparent, the other's colour passes through unchanged.
            return mix([](double p, double q, double pa, double qa) { return (1 - pa) * q + (1 - qa) * p + p * q; });
        case Blend::Screen:
            return mix([](double p, double q, double, double) { return p + q - p * q; });
        case Blend::Darken:
            return mix(
                [](double p, double q, double pa, double qa) { return std::min((1 - pa) * q + p, (1 - qa) * p + q); });
        case Blend::Lighten:
            return mix(
                [](double p, double q, double pa, double qa) { return std::max((1 - pa) * q + p, (1 - qa) * p + q); });
        case Blend::Normal:
            break;
    }
    return combine(a, b, over);
}

// SVG's Gaussian as three box blurs of about 3 * sqrt(2 * pi) / 4 deviations each.
void gaussian(Surface& s, double deviationX, double deviationY) {
    // A deviation of zero, below zero or NaN gives radius 0 on that axis; the negated test is what
    // catches NaN.
    auto radius = [](double deviation) {
        if (!(deviation > 0)) return 0;
        // A deviation of 4 gives a box of floor(4 × 1.88 + 0.5) = 8 and so a radius of 4. Odd
        // boxes lose half a pixel to the integer cut: 7 gives 3.
        const double box = std::floor(deviation * 3 * std::sqrt(2 * M_PI) / 4 + 0.5);
        // The kernel sums in fixed point up to this radius; wider blurs leave next to nothing anyway.
        return int(std::min(box / 2, 255.0));
    };
    nme::boxBlur(s, radius(deviationX), radius(deviationY), 3);
}

// A move in pixels, whole, and no further than the surface is large.
long wholePixels(double d, int size) {
    // A NaN or infinite move is no move. Clamping to the surface size keeps lround in range while
    // still moving everything out of view, and halves round away from zero, so 2.5 becomes 3.
    if (!std::isfinite(d)) return 0;
    return std::lround(std::clamp(d, -double(size), double(size)));
}

// Each output pixel copies the one dx, dy before it, so positive moves go right and down. Pixels
// with no source inside the input keep the new surface's starting value.
Surface shifted(const Surface& s, nme::geom::Vec2 d) {
    const long dx = wholePixels(d.x, s.width), dy = wholePixels(d.y, s.height);
    Surface out(s.width, s.height);
    for (int y = 0; y < s.height; ++y) {
        const long from = y - dy;
        if (from < 0 || from >= s.height) continue;
        for (int x = 0; x < s.width; ++x) {
            const long fx = x - dx;
            if (fx >= 0 && fx < s.width) out.at(x, y) = s.at(int(fx), int(from));
        }
    }
    return out;
}

Surface flooded(const Surface& like, uint32_t rgb, double opacity, bool linear) {
    // Opacity becomes the alpha byte (0.5 gives 128) over the straight colour. The colour is moved
    // into linear light first when the chain works there, then premultiplied into every pixel of a
    // surface the size of `like`.
    const uint32_t straight = uint32_t(std::lround(std::clamp(opacity, 0.0, 1.0) * 255)) << 24 | rgb;
    return Surface(like.width, like.height, nme::premultiply(linear ? mapColor(straight, toLinear()) : straight));
}

void componentTransfer(Surface& s, const std::array<ChannelTransfer, 4>& transfer) {
    // Each channel's function as a table of its 256 values.
    std::array<std::array<uint8_t, 256>, 4> tables;
    // The tables take i/255 through each channel's function and round the clamped result back to a
    // byte, so each pixel costs four lookups instead of four calls.
    for (size_t c = 0; c < 4; ++c)
        for (int i = 0; i < 256; ++i)
            tables[c][size_t(i)] = uint8_t(std::lround(std::clamp(transfer[c].apply(i / 255.0), 0.0, 1.0) * 255));
    // Lookups index straight bytes, so transfers see colour unscaled by alpha. Tables 0 to 2 are
    // red, green and blue; table 3 is alpha.
    for (uint32_t& p : s.pixels) {
        const uint32_t straight = nme::unpremultiply(p);
        p = nme::premultiply(uint32_t(tables[3][straight >> 24]) << 24 |
                             uint32_t(tables[0][(straight >> 16) & 0xFF]) << 16 |
                             uint32_t(tables[1][(straight >> 8) & 0xFF]) << 8 | tables[2][straight & 0xFF]);
    }
}

// Each channel the largest (dilate) or smallest (erode) over a window of 2r+1 pixels per axis,
// a row pass then a column pass; pixels beyond the edges count as transparent.
void morphology(Surface& s, int rx, int ry, bool dilate) {
    // One pass along rows or columns, costing 2r+1 reads per byte at each pixel. A radius of zero
    // or less leaves that axis alone.
    auto pass = [&](int r, bool rows) {
        if (r <= 0) return;
        // Windows read this copy, so pixels already written in the pass never feed later windows.
        const Surface in = s;
        const int along = rows ? s.width : s.height, across = rows ? s.height : s.width;
        for (int line = 0; line < across; ++line)
            for (int i = 0; i < along; ++i) {
                uint32_t best[4];
                // Start from the identity of the choice: 0 for a maximum, 255 for a minimum.
                for (int c = 0; c < 4; ++c) best[c] = dilate ? 0 : 255;
                for (int k = i - r; k <= i + r; ++k) {
                    // Out-of-range positions read as 0 in every byte, so within r of an edge
                    // erosion always yields 0.
                    const uint32_t p = k < 0 || k >= along ? 0 : rows ? in.at(k, line) : in.at(line, k);
                    for (int c = 0; c < 4; ++c) {
                        // Each byte is handled alone, alpha included. Because every byte takes its
                        // maximum or minimum over the same window, colour still never exceeds
                        // alpha.
                        const uint32_t v = (p >> (8 * c)) & 0xFF;
                        best[c] = dilate ? std::max(best[c], v) : std::min(best[c], v);
                    }
                }
                (rows ? s.at(i, line) : s.at(line, i)) = best[0] | best[1] << 8 | best[2] << 16 | best[3] << 24;
            }
    };
    pass(rx, true);
    pass(ry, false);
}

void colorMatrix(Surface& s, const std::array<double, 20>& m) {
    // The 20 values are four rows of five, one row per output channel (red, green, blue, alpha),
    // the fifth of each an offset. Only the offsets are rescaled, so 0.5 becomes 127.5.
    std::array<double, 20> bytes = m;
    for (size_t row = 0; row < 4; ++row) bytes[row * 5 + 4] *= 255;  // offsets are of 0..1
    nme::applyColorMatrix(s, bytes);
}

// A step's pixels and the subregion they are cut to, in pixels of the source.
struct Result {
    // Full-size pixels, already cleared outside `area`.
    Surface pixels;
    // Steps with no subregion of their own take the union of their inputs' areas, and Tile takes
    // its input's area as the tile.
    Box area;
};

// Whole pixels: those whose centres the box covers.
struct PixelSpan {
    // Half-open: columns left to right − 1 and rows top to bottom − 1, each within 0..size.
    long left, top, right, bottom;
    // Rounding each edge to the nearest whole pixel keeps the pixels whose centres fall inside.
    // For example, x 2.4 and width 3.2 give left 2 and right 6 (lround of 5.6), so columns 2 to 5
    // with centres 2.5 to 5.5.
    explicit PixelSpan(const Box& b, const Surface& s)
        : left(clampedPixel(b.x, s.width)),
          top(clampedPixel(b.y, s.height)),
          right(clampedPixel(b.right(), s.width)),
          bottom(clampedPixel(b.bottom(), s.height)) {}
    bool empty() const { return right <= left || bottom <= top; }

private:
    static long clampedPixel(double v, int size) {
        // An infinite edge goes to the side it points to; NaN and negative infinity both go to 0.
        return std::isfinite(v) ? std::lround(std::clamp(v, 0.0, double(size))) : (v > 0 ? size : 0);
    }
};

// Clears what lies outside the area.
void cutTo(Surface& s, const Box& area) {
    const PixelSpan span(area, s);
    // A span over the whole surface returns without a pixel loop; an empty span clears everything.
    if (span.left == 0 && span.top == 0 && span.right == s.width && span.bottom == s.height) return;
    if (span.empty()) {
        std::fill(s.pixels.begin(), s.pixels.end(), 0u);
        return;
    }
    for (long y = 0; y < s.height; ++y)
        for (long x = 0; x < s.width; ++x)
            if (y < span.top || y >= span.bottom || x < span.left || x >= span.right) s.at(int(x), int(y)) = 0;
}

// The union of the subregions of what the step reads; the whole region for a step that makes
// its pixels (or repeats a tile) itself.
template <class Lookup>
Box inputsArea(const FilterStep& step, const Box& region, Lookup&& result) {
    using K = FilterStep::Kind;
    // These four fill the whole region without reading a cut input: Flood, Turbulence and Image
    // make their own pixels, and Tile repeats its input over the region.
    if (step.kind == K::Flood || step.kind == K::Turbulence || step.kind == K::Image || step.kind == K::Tile)
        return region;
    std::vector<std::string> names;
    if (step.kind == K::Merge) names = step.merged;
    else names.push_back(step.in);
    // Only the two-input kinds add in2; for any other kind it is ignored even when set.
    if (step.kind == K::Composite || step.kind == K::Blend || step.kind == K::DisplacementMap)
        names.push_back(step.in2);
    std::optional<Box> area;
    for (const std::string& name : names) {
        // Looking a name up can add the SourceGraphic or SourceAlpha entry, whose area is the
        // whole region, or fall back to the step before.
        const Box& b = result(name).area;
        area = area ? area->united(b) : b;
    }
    // The region comes back only when no names were read, as for a Merge listing none.
    return area.value_or(region);
}

// The step's subregion in pixels: the sides it gives, in primitive units, over `byDefault`. A
// side of no width or height cuts everything away.
Box subregion(const FilterStep& step, const Box& byDefault, const nme::geom::Affine& positions) {
    const FilterStep::Subregion& given = step.subregion;
    if (!given.given()) return byDefault;
    // A position transform with a zero or NaN determinant can't be inverted, so a default Box
    // comes back, as for a side of no size.
    if (!(std::abs(positions.determinant()) > 0)) return {};
    // The default is mapped back into primitive units so that given sides replace only their own.
    // At scale 2 a default of 0, 0, 100, 50 is 0, 0, 50, 25 in units; width 10 makes that 0, 0,
    // 10, 25, or 0, 0, 20, 50 in pixels.
    Box units = positions.inverse().mapBox(byDefault);
    if (given.x) units.x = *given.x;
    if (given.y) units.y = *given.y;
    if (given.width) units.width = *given.width;
    if (given.height) units.height = *given.height;
    // The negated tests also reject NaN sizes.
    if (!(units.width > 0) || !(units.height > 0)) return {};
    return positions.mapBox(units);
}

// The tile's pixels repeated over the area, the tile's corner one of the repeats'.
Surface tiled(const Surface& in, const Box& tileArea, const Box& area) {
    Surface out(in.width, in.height);
    const PixelSpan tile(tileArea, in), span(area, out);
    // An empty tile or area gives the surface as it starts.
    if (tile.empty() || span.empty()) return out;
    const long w = tile.right - tile.left, h = tile.bottom - tile.top;
    // A remainder that stays non-negative for positions before the tile: wrap(−1, 4) is 3. With
    // the tile at columns 10 to 13, column 8 reads column 12.
    auto wrap = [](long v, long size) { return ((v % size) + size) % size; };
    for (long y = span.top; y < span.bottom; ++y) {
        const long fromY = tile.top + wrap(y - tile.top, h);
        for (long x = span.left; x < span.right; ++x)
            out.at(int(x), int(y)) = in.at(int(tile.left + wrap(x - tile.left, w)), int(fromY));
    }
    return out;
}

}  // namespace

// Table interpolates linearly between n evenly spaced values over 0..1; no values means identity
// and one value means a constant. For the table {0, 1, 0} and v = 0.75, `at` is 1.5, k is 1 and
// the result is 0.5.
double ChannelTransfer::apply(double v) const {
    const size_t n = table.size();
    switch (type) {
        case Type::Table: {
            if (n == 0) return v;
            if (n == 1) return table[0];
            const double at = v * double(n - 1);
            // Capping k at n − 2 puts v = 1 on the last segment with fraction 1, rather than past
            // the end.
            const size_t k = std::min(size_t(at), n - 2);
            return table[k] + (at - double(k)) * (table[k + 1] - table[k]);
        }
        case Type::Discrete:
            // Discrete makes n equal steps, with v = 1 clamped into the last; with four values, v
            // = 0.5 picks index 2.
            return n == 0 ? v : table[std::min(size_t(v * double(n)), n - 1)];
        // Linear and Gamma results are not clamped here; componentTransfer clamps them when it
        // builds its tables.
        case Type::Linear:
            return slope * v + intercept;
        case Type::Gamma:
            return amplitude * std::pow(v, exponent) + offset;
        case Type::Identity:
            break;
    }
    return v;
}

// Steps run in order, each reading named results or the one before it and leaving one full-size
// result cut to its area. With no steps the source comes back, passed through both conversions
// when the chain is in linearRGB.
Surface runFilterChain(const FilterChain& chain, const Surface& source, const FilterSpace& space) {
    const nme::geom::Affine& toPixels = space.lengths;
    const Box region{0, 0, double(source.width), double(source.height)};
    Surface graphic = source;
    // Converted once, so SourceGraphic, SourceAlpha and the first step's default input all see
    // linear light.
    if (chain.linearRGB) convert(graphic, toLinear());
    std::map<std::string, Result> results;
    Result previous{graphic, region};
    // try_emplace builds a source entry on first use and leaves any existing one, so a step whose
    // result is named SourceGraphic is what later lookups find.
    auto result = [&](const std::string& name) -> const Result& {
        if (name == "SourceGraphic" || name == "SourceAlpha")
            return results.try_emplace(name, Result{name == "SourceGraphic" ? graphic : alphaOf(graphic), region})
                .first->second;
        if (auto it = results.find(name); it != results.end()) return it->second;
        // No result of that name (the background and paints included): the step before.
        return previous;
    };
    // A step's subregion cuts what it reads as well as what it writes.
    Box area = region;
    // Copies before cutting, so stored results stay whole. It reads `area`, which the loop sets
    // before each step's switch.
    auto input = [&](const std::string& name) -> Surface {
        Surface in = result(name).pixels;
        cutTo(in, area);
        return in;
    };
    // The lengths of the mapped x and y unit vectors, the factors that turn user-space deviations,
    // radii and displacement scale into pixels; a scale of 2 gives 2 for both.
    const double scaleX = std::hypot(toPixels.a, toPixels.b), scaleY = std::hypot(toPixels.c, toPixels.d);
    for (const FilterStep& step : chain.steps) {
        Surface out;
        // Must come before the switch, since input cuts to `area`.
        area = subregion(step, inputsArea(step, region, result), space.positions);
        switch (step.kind) {
            case FilterStep::Kind::Blur:
                out = input(step.in);
                gaussian(out, step.deviation.x * scaleX, step.deviation.y * scaleY);
                break;
            case FilterStep::Kind::Offset: {
                // The shift goes through the length transform and is rounded to whole pixels in
                // shifted.
                out = shifted(input(step.in), toPixels.mapDelta(step.shift.x, step.shift.y));
                break;
            }
            case FilterStep::Kind::Flood:
                out = flooded(source, step.color, step.opacity, chain.linearRGB);
                break;
            case FilterStep::Kind::Composite:
                out = composite(input(step.in), input(step.in2), step.op, step.k);
                break;
            case FilterStep::Kind::Merge:
                out = Surface(source.width, source.height);
                // Each listed input goes over what has built up so far, so the last one listed
                // ends on top.
                for (const std::string& name : step.merged) out = combine(input(name), out, over);
                break;
            case FilterStep::Kind::Blend:
                out = blend(input(step.in), input(step.in2), step.blend);
                break;
            case FilterStep::Kind::ColorMatrix:
                out = input(step.in);
                colorMatrix(out, step.matrix);
                break;
            case FilterStep::Kind::Morphology: {
                out = input(step.in);
                // A radius of zero or less leaves the input as it is; the window is capped at
                // 16 pixels a side, as its cost grows with its width at every pixel.
                auto radius = [](double r) {
                    // Radius 2.6 scales to 3 and 40 to the cap of 16. NaN and infinity give 0, and
                    // capping at 1e6 first keeps lround within range.
                    return r > 0 && std::isfinite(r) ? int(std::min(std::lround(std::min(r, 1e6)), 16L)) : 0;
                };
                // Both radii must be positive for any change; otherwise the cut input passes
                // through.
                if (step.radius.x > 0 && step.radius.y > 0)
                    morphology(out, radius(step.radius.x * scaleX), radius(step.radius.y * scaleY), step.dilate);
                break;
            }
            case FilterStep::Kind::ComponentTransfer:
                out = input(step.in);
                componentTransfer(out, step.transfer);
                break;
            case FilterStep::Kind::Turbulence: {
                // The noise lies in the filter's user space, over the whole region.
                const nme::geom::Affine pixelsToUser = toPixels.inverse();
                out = turbulence(step.turbulence, source.width, source.height, pixelsToUser,
                                 pixelsToUser.mapBox({0, 0, double(source.width), double(source.height)}));
                break;
            }
            case FilterStep::Kind::DisplacementMap:
                out = displaced(input(step.in), input(step.in2), step.displacement, scaleX, scaleY);
                break;
            case FilterStep::Kind::ConvolveMatrix:
                out = convolved(input(step.in), step.convolution);
                break;
            case FilterStep::Kind::Tile: {
                // Read through result, not input, so the tile is not cut to this step's area and
                // keeps its own area as the tile.
                const Result& tile = result(step.in);
                out = tiled(tile.pixels, tile.area, area);
                break;
            }
            case FilterStep::Kind::Image:
                out = Surface(source.width, source.height);
                // A step with no image gives the blank surface.
                if (step.image) {
                    drawGraphics(out, *step.image, space.target);
                    if (chain.linearRGB) convert(out, toLinear());
                }
                break;
            case FilterStep::Kind::Lighting: {
                Lighting lighting = step.lighting;
                // The colour's top byte passes through mapColor untouched, and the mask drops it
                // again.
                if (chain.linearRGB) lighting.color = mapColor(lighting.color, toLinear()) & 0xFFFFFF;
                out = lit(input(step.in), lighting, toPixels);
                break;
            }
            case FilterStep::Kind::DropShadow: {
                // The flood, kept In the object's alpha, makes a silhouette in the shadow colour;
                // it is then blurred, shifted, and the object is put over it.
                const Surface object = input(step.in);
                Surface shadow =
                    composite(flooded(source, step.color, step.opacity, chain.linearRGB), object, Operator::In);
                gaussian(shadow, step.deviation.x * scaleX, step.deviation.y * scaleY);
                out = combine(object, shifted(shadow, toPixels.mapDelta(step.shift.x, step.shift.y)), over);
                break;
            }
        }
        // Every output is cut here, including whole-surface ones like Flood.
        cutTo(out, area);
        // The stored entry is a copy taken before the move; a later step with the same result name
        // replaces it.
        if (!step.result.empty()) results[step.result] = Result{out, area};
        previous = Result{std::move(out), area};
    }
    // Only the last step's pixels go back to sRGB; stored results stay linear.
    if (chain.linearRGB) convert(previous.pixels, toSRGB());
    return std::move(previous.pixels);
}

}  // namespace kestrin::svg::render
