#pragma once
// Drawing a Graphics into a fixed canvas, and reading its pixels, for the graphics tests.
#include <cairo.h>

#include "kit/display/Graphics.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/core/Containers.hpp"

namespace nme::test {

inline Surface renderAt1(const Graphics& g, int width, int height, double scale = 1) {
    Surface s(width, height);
    CairoCanvas canvas(s);
    cairo_scale(canvas.cr(), scale, scale);
    g.scene().render(canvas.cr(), scale, scale);
    return s;
}

inline uint32_t alphaAt(const Surface& s, int x, int y) { return s.at(x, y) >> 24; }
inline uint32_t argbAt(const Surface& s, int x, int y) { return unpremultiply(s.at(x, y)); }

inline rt::Ref<rt::Array> numbers(std::initializer_list<double> values) {
    auto a = rt::make<rt::Array>();
    for (double v : values) a->push(v);
    return a;
}

// Calls a script-style member (optional arguments left out) through reflection.
template <class... A>
rt::Dynamic call(rt::Object& target, const char* name, const A&... args) {
    const rt::Dynamic list[] = {rt::Dynamic(args)..., rt::Dynamic()};
    return rt::callMethod(rt::Dynamic(&target), rt::String(name), rt::Args(list, sizeof...(A)));
}

}  // namespace nme::test
