/*
 * Pixel operations on Surface as BitmapData uses them. Script rectangles and points are clamped
 * and clipped in 64-bit arithmetic, so regions far outside a surface become empty work rather than
 * overflow. Colour comparisons and mixes unpremultiply, work on straight ARGB, and write back
 * through store. Operations that read one region and write another buffer the source first, so
 * source and destination may be the same surface.
 */
#include "kit/raster/SurfaceOps.hpp"

#include "kit/raster/PixelCoord.hpp"

#include <algorithm>
#include <cmath>

namespace nme {

// NaN and infinities count as 0: -0.5 gives -1, and 2e9 gives 1e9.
int pixelCoord(double v) { return int(std::floor(std::clamp(std::isfinite(v) ? v : 0.0, -1e9, 1e9))); }

PixelRect PixelRect::from(const geom::Box& b) {
    // Unlike pixelCoord this truncates toward zero, so x = -0.5 gives 0.
    auto clampInt = [](double v) { return int(std::clamp(std::isfinite(v) ? v : 0.0, -1e9, 1e9)); };
    return {clampInt(b.x), clampInt(b.y), clampInt(b.width), clampInt(b.height)};
}

PixelRect PixelRect::clippedTo(const Surface& s) const {
    // Edges are computed in 64 bits, so x + width cannot overflow: x = -5, width 10 on a 4-wide
    // surface gives x 0, width 4. An empty intersection gives the default rect.
    int64_t l = std::max<int64_t>(x, 0), t = std::max<int64_t>(y, 0);
    int64_t r = std::min<int64_t>(int64_t(x) + width, s.width), b = std::min<int64_t>(int64_t(y) + height, s.height);
    if (r <= l || b <= t) return {};
    return {int(l), int(t), int(r - l), int(b - t)};
}

// The write rule for every operation here: premultiply on transparent surfaces, otherwise keep the
// colour and force alpha to 255.
static uint32_t store(uint32_t argb, bool transparent) {
    return transparent ? premultiply(argb) : (argb | 0xFF000000u);
}

// Points outside the surface read as 0; writes there are ignored.
uint32_t pixelArgb(const Surface& s, int x, int y) { return s.contains(x, y) ? unpremultiply(s.at(x, y)) : 0; }

void setPixelArgb(Surface& s, int x, int y, uint32_t argb, bool transparent) {
    if (s.contains(x, y)) s.at(x, y) = store(argb, transparent);
}

void fillRect(Surface& s, PixelRect r, uint32_t argb, bool transparent) {
    r = r.clippedTo(s);
    uint32_t v = store(argb, transparent);
    for (int y = r.y; y < r.y + r.height; ++y) std::fill(s.row(y) + r.x, s.row(y) + r.x + r.width, v);
}

// Needs layers of equal size; a mismatch does nothing. Pixels where the layer is fully transparent
// are skipped, and dst's alpha is always kept.
void blendLayer(Surface& dst, const Surface& layer, LayerBlend mode) {
    if (dst.width != layer.width || dst.height != layer.height) return;
    for (size_t i = 0; i < dst.pixels.size(); ++i) {
        uint32_t l = layer.pixels[i], la = l >> 24;
        if (la == 0) continue;
        uint32_t d = dst.pixels[i], da = d >> 24, out = da << 24;
        for (int shift = 0; shift < 24; shift += 8) {
            // Subtract: dc 200, lc 50, da 255 gives 150. The other mode moves dc toward its
            // inverse in proportion to la: dc 200, da 255, la 255 gives 55.
            int dc = int((d >> shift) & 0xFF), lc = int((l >> shift) & 0xFF);
            // Both in premultiplied terms: the inverse of dc under alpha da is da - dc.
            int v = mode == LayerBlend::Subtract ? std::max(0, dc - lc * int(da) / 255)
                                                 : (dc * int(255 - la) + (int(da) - dc) * int(la)) / 255;
            // Capping at dst's alpha keeps the word a valid premultiplied value.
            out |= uint32_t(std::clamp(v, 0, int(da))) << shift;
        }
        dst.pixels[i] = out;
    }
}

// Unpremultiplies before forcing alpha to 255, so the colour stays as it looked: 0x80404040
// becomes 0xFF808080.
void makeOpaque(Surface& s, PixelRect r) {
    r = r.clippedTo(s);
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) s.at(x, y) = unpremultiply(s.at(x, y)) | 0xFF000000u;
}

// Clips a copy of srcRect at (dx, dy) against both surfaces; adjusts all four in place. Offsets
// are summed in 64 bits: a script's rectangle and point may each lie far outside.
static bool clipCopy(const Surface& dst, const Surface& src, PixelRect& r, int& dx, int& dy) {
    // Clips against the source, shifts the target point by however far the rect moved, then clips
    // against dst and moves the rect by the same amount. With r = {-2,0,10,10} and dx = 0 on 8x8
    // surfaces: c = {0,0,8,8}, tx = 2, right = 8, so r = {0,0,6,8} and dx = 2.
    const PixelRect c = r.clippedTo(src);
    if (c.empty()) return false;
    const int64_t tx = int64_t(dx) + c.x - r.x, ty = int64_t(dy) + c.y - r.y;
    const int64_t left = std::max<int64_t>(tx, 0), top = std::max<int64_t>(ty, 0);
    const int64_t right = std::min<int64_t>(tx + c.width, dst.width),
                  bottom = std::min<int64_t>(ty + c.height, dst.height);
    if (right <= left || bottom <= top) return false;
    r = {int(c.x + (left - tx)), int(c.y + (top - ty)), int(right - left), int(bottom - top)};
    dx = int(left), dy = int(top);
    return true;
}

// Scales all four bytes of a premultiplied pixel by a / 255, with the same rounding as
// premultiply.
static inline uint32_t scalePremultiplied(uint32_t p, uint32_t a) {
    auto mul = [a](uint32_t c) {
        uint32_t t = c * a + 0x80;
        return (t + (t >> 8)) >> 8;
    };
    return mul(p >> 24) << 24 | mul((p >> 16) & 0xFF) << 16 | mul((p >> 8) & 0xFF) << 8 | mul(p & 0xFF);
}

// Source-over on premultiplied pixels: the source plus dst scaled by the source's remaining
// transparency, each byte capped at 255.
static inline uint32_t over(uint32_t s, uint32_t d) {
    uint32_t inv = 255 - (s >> 24);
    uint32_t r = scalePremultiplied(d, inv);
    auto add = [](uint32_t a, uint32_t b, int shift) {
        return std::min<uint32_t>(255, ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF));
    };
    return add(s, r, 24) << 24 | add(s, r, 16) << 16 | add(s, r, 8) << 8 | add(s, r, 0);
}

void copyPixels(Surface& dst, const Surface& src, PixelRect r, int dx, int dy, const Surface* alpha, int alphaX,
                int alphaY, bool mergeAlpha, bool transparent) {
    const int64_t ox = r.x, oy = r.y;
    if (!clipCopy(dst, src, r, dx, dy)) return;
    // The mask point moves by however far clipCopy moved the source rect, so mask and source
    // pixels stay paired.
    const int64_t alphaLeft = alphaX + (r.x - ox), alphaTop = alphaY + (r.y - oy);
    // A copy of the source rows keeps overlapping copies within one surface right.
    std::vector<uint32_t> rows(size_t(r.width) * size_t(r.height));
    for (int y = 0; y < r.height; ++y) std::copy_n(src.row(r.y + y) + r.x, r.width, rows.data() + size_t(y) * r.width);
    for (int y = 0; y < r.height; ++y) {
        uint32_t* out = dst.row(dy + y) + dx;
        const uint32_t* in = rows.data() + size_t(y) * r.width;
        for (int x = 0; x < r.width; ++x) {
            uint32_t p = in[x];
            if (alpha) {
                const int64_t ax = alphaLeft + x, ay = alphaTop + y;
                const bool inside = ax >= 0 && ay >= 0 && ax < alpha->width && ay < alpha->height;
                // The mask's alpha scales the whole pixel. Mask positions outside the mask count
                // as alpha 0, so those pixels become fully transparent.
                p = scalePremultiplied(p, inside ? alpha->at(int(ax), int(ay)) >> 24 : 0);
            }
            out[x] = mergeAlpha ? over(p, out[x]) : p;
        }
    }
    // On opaque destinations, every translucent result becomes its straight colour at full alpha.
    if (!transparent) makeOpaque(dst, {dx, dy, r.width, r.height});
}

// Returning -1 for an unknown channel makes copyChannel do nothing.
static int channelShift(int channel) {
    switch (channel) {
        case Channel::kRed:
            return 16;
        case Channel::kGreen:
            return 8;
        case Channel::kBlue:
            return 0;
        case Channel::kAlpha:
            return 24;
        default:
            return -1;
    }
}

void copyChannel(Surface& dst, const Surface& src, PixelRect r, int dx, int dy, int srcChannel, int dstChannel,
                 bool transparent) {
    int from = channelShift(srcChannel), to = channelShift(dstChannel);
    // Alpha cannot be written into an opaque surface; such a copy does nothing.
    if (from < 0 || to < 0 || (to == 24 && !transparent)) return;
    if (!clipCopy(dst, src, r, dx, dy)) return;
    // All values are read before any write, so copying within one surface works.
    std::vector<uint32_t> values(size_t(r.width) * size_t(r.height));
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            values[size_t(y) * r.width + x] = (unpremultiply(src.at(r.x + x, r.y + y)) >> from) & 0xFF;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            uint32_t& p = dst.at(dx + x, dy + y);
            uint32_t argb = unpremultiply(p);
            // Only the target byte of the straight colour changes; store then re-premultiplies.
            argb = (argb & ~(0xFFu << to)) | values[size_t(y) * r.width + x] << to;
            p = store(argb, transparent);
        }
}

void mergeChannels(Surface& dst, const Surface& src, PixelRect r, int dx, int dy, const int multipliers[4],
                   bool transparent) {
    if (!clipCopy(dst, src, r, dx, dy)) return;
    Surface copy(r.width, r.height);
    for (int y = 0; y < r.height; ++y) std::copy_n(src.row(r.y + y) + r.x, r.width, copy.row(y));
    // multipliers are red, green, blue, alpha; shifts of those channels in a pixel word.
    static const int shifts[4] = {16, 8, 0, 24};
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            uint32_t s = unpremultiply(copy.at(x, y)), d = unpremultiply(dst.at(dx + x, dy + y)), out = 0;
            for (int c = 0; c < 4; ++c) {
                // Multipliers are held to 0..256: 256 takes the source channel whole, 0 keeps the
                // destination, and 128 averages them (200 and 100 give 150).
                int m = std::clamp(multipliers[c], 0, 256);
                uint32_t sv = (s >> shifts[c]) & 0xFF, dv = (d >> shifts[c]) & 0xFF;
                out |= ((sv * uint32_t(m) + dv * uint32_t(256 - m)) / 256) << shifts[c];
            }
            dst.at(dx + x, dy + y) = store(out, transparent);
        }
}

void paletteMap(Surface& dst, const Surface& src, PixelRect r, int dx, int dy, const uint32_t* const tables[4],
                bool transparent) {
    if (!clipCopy(dst, src, r, dx, dy)) return;
    Surface copy(r.width, r.height);
    for (int y = 0; y < r.height; ++y) std::copy_n(src.row(r.y + y) + r.x, r.width, copy.row(y));
    static const int shifts[4] = {16, 8, 0, 24};  // red, green, blue, alpha
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            uint32_t p = unpremultiply(copy.at(x, y)), out = 0;
            for (int c = 0; c < 4; ++c) {
                uint32_t v = (p >> shifts[c]) & 0xFF;
                // Table entries are added, not masked, so each entry must already sit in its
                // channel's position. A channel without a table passes through.
                out += tables[c] ? tables[c][v] : v << shifts[c];
            }
            dst.at(dx + x, dy + y) = store(out, transparent);
        }
}

void applyColorTransform(Surface& s, PixelRect r, const geom::ColorXform& ct, bool transparent) {
    r = r.clippedTo(s);
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            s.at(x, y) = store(ct.applyArgb(unpremultiply(s.at(x, y))), transparent);
}

// Scanline fill of the 4-connected region whose stored words equal the seed pixel's exactly.
// Returns false only for a point outside the surface. A fill equal to the seed changes nothing and
// returns early; otherwise the loop would refill forever.
bool floodFill(Surface& s, int x, int y, uint32_t argb, bool transparent) {
    if (!s.contains(x, y)) return false;
    uint32_t seed = s.at(x, y), fill = store(argb, transparent);
    if (seed == fill) return true;
    std::vector<std::pair<int, int>> stack{{x, y}};
    while (!stack.empty()) {
        auto [px, py] = stack.back();
        stack.pop_back();
        // A point can be pushed twice before its run is filled; the later visit finds it changed
        // and skips it.
        if (s.at(px, py) != seed) continue;
        int l = px, r = px;
        while (l > 0 && s.at(l - 1, py) == seed) --l;
        while (r + 1 < s.width && s.at(r + 1, py) == seed) ++r;
        for (int i = l; i <= r; ++i) s.at(i, py) = fill;
        // Only the first seed pixel of each run in the rows above and below is pushed, so the
        // stack holds one entry per run.
        for (int ny : {py - 1, py + 1}) {
            if (ny < 0 || ny >= s.height) continue;
            for (int i = l; i <= r; ++i)
                if (s.at(i, ny) == seed && (i == l || s.at(i - 1, ny) != seed)) stack.push_back({i, ny});
        }
    }
    return true;
}

int threshold(Surface& dst, const Surface& src, PixelRect r, int dx, int dy, std::string_view op, uint32_t value,
              uint32_t color, uint32_t mask, bool copySource, bool transparent) {
    if (!clipCopy(dst, src, r, dx, dy)) return 0;
    // Compares masked straight ARGB words as unsigned numbers; an unknown operator matches
    // nothing.
    auto test = [&](uint32_t p) {
        uint32_t a = p & mask, b = value & mask;
        if (op == "<") return a < b;
        if (op == "<=") return a <= b;
        if (op == ">") return a > b;
        if (op == ">=") return a >= b;
        if (op == "==") return a == b;
        if (op == "!=") return a != b;
        return false;
    };
    std::vector<uint32_t> rows(size_t(r.width) * size_t(r.height));
    for (int y = 0; y < r.height; ++y) std::copy_n(src.row(r.y + y) + r.x, r.width, rows.data() + size_t(y) * r.width);
    int count = 0;
    uint32_t stored = store(color, transparent);
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            uint32_t p = rows[size_t(y) * r.width + x];
            uint32_t& out = dst.at(dx + x, dy + y);
            // Matches get the colour and are counted. Other pixels get the source pixel when
            // copySource is set, made opaque for opaque destinations; otherwise they are left as
            // they were.
            if (test(unpremultiply(p))) out = stored, ++count;
            else if (copySource) out = transparent ? p : (unpremultiply(p) | 0xFF000000u);
        }
    return count;
}

// Copies the surface onto itself shifted by (dx, dy); the uncovered strip keeps its old pixels.
// transparent = true copies pixel words unchanged.
void scroll(Surface& s, int dx, int dy) {
    if (s.empty() || (dx == 0 && dy == 0)) return;
    Surface copy = s;
    copyPixels(s, copy, {0, 0, s.width, s.height}, dx, dy, nullptr, 0, 0, false, true);
}

// Finds the smallest rectangle holding every pixel whose masked straight colour equals color
// (findColor) or differs from it; no match gives an empty rect.
PixelRect colorBounds(const Surface& s, uint32_t mask, uint32_t color, bool findColor) {
    int l = s.width, t = s.height, r = -1, b = -1;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            bool match = ((unpremultiply(s.at(x, y)) & mask) == (color & mask)) == findColor;
            if (!match) continue;
            l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
        }
    if (r < 0) return {};
    return {l, t, r - l + 1, b - t + 1};
}

void noise(Surface& s, int seed, int low, int high, int channels, bool grayScale, bool transparent) {
    // Park-Miller minimal standard generator: the same seed gives the same noise.
    uint32_t state = uint32_t(seed) % 2147483647u;
    // A seed that reduces to 0 becomes 1, since the generator would otherwise stay at 0.
    if (state == 0) state = 1;
    auto next = [&]() {
        state = uint32_t((uint64_t(state) * 16807u) % 2147483647u);
        return state;
    };
    // low and high are held to 0..255 and swapped if reversed. Each value is low + next() % (high
    // - low + 1), so 10..12 gives 10, 11 or 12.
    low = std::clamp(low, 0, 255), high = std::clamp(high, 0, 255);
    if (high < low) std::swap(low, high);
    auto value = [&]() { return uint32_t(low + int(next() % uint32_t(high - low + 1))); };
    for (auto& p : s.pixels) {
        uint32_t r = 0, g = 0, b = 0, a = 255;
        // Values are drawn per pixel in a fixed order (grey, or red, green, blue; then alpha), so
        // the output for a seed depends on which channels are on.
        if (grayScale) r = g = b = value();
        else {
            if (channels & Channel::kRed) r = value();
            if (channels & Channel::kGreen) g = value();
            if (channels & Channel::kBlue) b = value();
        }
        if ((channels & Channel::kAlpha) && transparent) a = value();
        p = store(a << 24 | r << 16 | g << 8 | b, transparent);
    }
}

}  // namespace nme
