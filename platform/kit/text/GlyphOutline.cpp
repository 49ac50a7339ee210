// A glyph's outline as a path, for drawers that need the shape of text rather than its pixels
// (text as a clip).
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "kit/text/FontFace.hpp"

namespace nme::text {

namespace {

// FreeType's y axis points up and its units are 1/64 pixel.
constexpr double kUnit = 1.0 / 64;

struct Decomposed {
    PathData path;
    bool open = false;
};

Decomposed& of(void* user) { return *static_cast<Decomposed*>(user); }

int moveTo(const FT_Vector* to, void* user) {
    Decomposed& d = of(user);
    if (d.open) d.path.close();
    d.path.moveTo(to->x * kUnit, -to->y * kUnit);
    d.open = true;
    return 0;
}

int lineTo(const FT_Vector* to, void* user) {
    of(user).path.lineTo(to->x * kUnit, -to->y * kUnit);
    return 0;
}

int conicTo(const FT_Vector* c, const FT_Vector* to, void* user) {
    of(user).path.quadTo(c->x * kUnit, -c->y * kUnit, to->x * kUnit, -to->y * kUnit);
    return 0;
}

int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    of(user).path.cubicTo(c1->x * kUnit, -c1->y * kUnit, c2->x * kUnit, -c2->y * kUnit, to->x * kUnit, -to->y * kUnit);
    return 0;
}

}  // namespace

PathData FontFace::outline(uint32_t glyph, double sizePx, bool embolden, bool slant) {
    Decomposed out;
    std::lock_guard<std::mutex> guard(ftLock_);
    if (!loadOutline(glyph, sizePx, embolden, slant)) return {};
    static const FT_Outline_Funcs steps = {moveTo, lineTo, conicTo, cubicTo, 0, 0};
    if (FT_Outline_Decompose(&ft_->glyph->outline, &steps, &out) != 0) return {};
    if (out.open) out.path.close();
    return std::move(out.path);
}

}  // namespace nme::text
