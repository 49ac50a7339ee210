#pragma once
// A premultiplied ARGB32 image in exactly Cairo's CAIRO_FORMAT_ARGB32 layout: one native-endian
// uint32 per pixel (alpha in the top byte), rows packed, stride = width * 4. Everything that
// produces pixels for the renderer (Graphics, BitmapData, TextField) hands it one of these.
#include <cstddef>
#include <cstdint>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;
typedef struct _cairo_pattern cairo_pattern_t;

namespace nme {

struct Surface {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    Surface() = default;
    Surface(int w, int h, uint32_t fill = 0);

    // Sizes below zero count as zero.
    void resize(int w, int h, uint32_t fill = 0);
    void fill(uint32_t premultipliedArgb);
    bool empty() const { return width <= 0 || height <= 0; }
    int stride() const { return width * 4; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }

    uint32_t* row(int y) { return pixels.data() + static_cast<size_t>(y) * width; }
    const uint32_t* row(int y) const { return pixels.data() + static_cast<size_t>(y) * width; }
    uint32_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }

    // A new Cairo image surface over these pixels (no copy); the caller destroys it and must not
    // resize the Surface while it lives. An empty Surface gives a 0x0 image surface.
    cairo_surface_t* createCairoSurface();
};

// Straight (non-premultiplied) ARGB <-> premultiplied ARGB, rounding as Cairo does.
uint32_t premultiply(uint32_t argb);
uint32_t unpremultiply(uint32_t premultipliedArgb);

// Owns a Cairo surface and context over a Surface's pixels for one drawing pass; flushes on end.
class CairoCanvas {
public:
    explicit CairoCanvas(Surface& target);
    ~CairoCanvas();
    CairoCanvas(const CairoCanvas&) = delete;
    CairoCanvas& operator=(const CairoCanvas&) = delete;
    cairo_t* cr() const { return cr_; }
    cairo_surface_t* surface() const { return surface_; }

private:
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

}  // namespace nme
