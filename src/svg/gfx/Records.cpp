// Construction and script registration of the records that travel through Gfx.
#include <cmath>

#include "runtime/core/ClassBuilder.hpp"
#include "svg/gfx/BitmapFill.hpp"
#include "svg/gfx/Gradient.hpp"
#include "svg/gfx/Image.hpp"
#include "svg/gfx/LineStyle.hpp"

namespace kestrin::svg::gfx {

Image::Image(const Affine& matrix, bool smooth) : matrix_(matrix), smooth_(smooth) {
    matrix_.tx = std::floor(matrix_.tx + 0.5);
    matrix_.ty = std::floor(matrix_.ty + 0.5);
}

double BitmapFill::set_alpha(double value) {
    // The alpha is baked into the bitmap's pixels by the display target, which owns bitmaps.
    alpha_ = value;
    return value;
}

namespace {
template <class T, int T::*F, const DrawEnum* E>
void enumProperty(rt::ClassBuilder<T>& b, const char* name) {
    b.property(name, [](T& self) { return E->nameOf(self.*F); },
               [](T& self, const rt::Dynamic& v) { self.*F = E->indexOf(v); });
}
}  // namespace

RT_REGISTER(LineStyle, "format.gfx.LineStyle", [](rt::ClassBuilder<LineStyle>& b) {
    b.constructor<>()
        .field<&LineStyle::thickness>("thickness")
        .field<&LineStyle::color>("color")
        .field<&LineStyle::alpha>("alpha")
        .field<&LineStyle::pixelHinting>("pixelHinting")
        .field<&LineStyle::miterLimit>("miterLimit");
    enumProperty<LineStyle, &LineStyle::scaleMode, &scaleModes>(b, "scaleMode");
    enumProperty<LineStyle, &LineStyle::capsStyle, &capsStyles>(b, "capsStyle");
    enumProperty<LineStyle, &LineStyle::jointStyle, &jointStyles>(b, "jointStyle");
});

RT_REGISTER(Gradient, "Gradient", [](rt::ClassBuilder<Gradient>& b) {
    b.constructor<>().field<&Gradient::focus>("focus");
    enumProperty<Gradient, &Gradient::type, &gradientTypes>(b, "type");
    enumProperty<Gradient, &Gradient::spread, &spreadMethods>(b, "spread");
    enumProperty<Gradient, &Gradient::interp, &interpolationMethods>(b, "interp");
});

RT_REGISTER(Image, "format.gfx.Image", [](rt::ClassBuilder<Image>& b) {
    b.field<&Image::bitmapData>("bitmapData").property<&Image::get_smooth>("smooth");
});

RT_REGISTER(BitmapFill, "format.gfx.BitmapFill", [](rt::ClassBuilder<BitmapFill>& b) {
    b.constructor<>()
        .field<&BitmapFill::bitmapData>("bitmapData")
        .field<&BitmapFill::repeat>("repeat")
        .field<&BitmapFill::smooth>("smooth")
        .property<&BitmapFill::get_alpha, &BitmapFill::set_alpha>("alpha")
        .method<&BitmapFill::set_alpha>("set_alpha");
});

}  // namespace kestrin::svg::gfx
