// Construction and script registration of the records that travel through Gfx.
#include <algorithm>
#include <cmath>

#include "kit/geom/ColorTransform.hpp"
#include "kit/geom/Rectangle.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "svg/gfx/BitmapFill.hpp"
#include "svg/gfx/Gradient.hpp"
#include "svg/gfx/Image.hpp"
#include "svg/gfx/LineStyle.hpp"

namespace kestrin::svg::gfx {

Image::Image(const nme::Matrix* matrix, bool smooth)
    : matrix_(matrix ? matrix->clone() : rt::make<nme::Matrix>()), smooth_(smooth) {
    // Rounds halves upwards: 2.5 becomes 3 and -2.5 becomes -2.
    matrix_->tx = std::floor(matrix_->tx + 0.5);
    matrix_->ty = std::floor(matrix_->ty + 0.5);
}

double BitmapFill::set_alpha(double value) {
    // Only stores the value; faded() sees the change through fadedAlpha_ on its next call.
    alpha_ = value;
    return value;
}

rt::Ref<nme::BitmapData> BitmapFill::faded() {
    // With no bitmap, or an alpha of 1 or more (or NaN), no copy is made and bitmapData itself is
    // returned.
    if (!bitmapData || !(alpha_ < 1)) return bitmapData;
    // The cached copy is reused only while the source object, its version and the alpha all match;
    // a change in any of them makes a fresh copy.
    if (faded_ && fadedFrom_ == bitmapData.get() && fadedVersion_ == bitmapData->version() && fadedAlpha_ == alpha_)
        return faded_;
    faded_ = bitmapData->clone();
    auto whole = rt::make<nme::Rectangle>(0, 0, faded_->get_width(), faded_->get_height());
    auto fade = rt::make<nme::ColorTransform>();
    // Negative alpha is clamped to 0; an alpha of 0.5 halves the alpha of every pixel of the copy.
    fade->alphaMultiplier = std::max(0.0, alpha_);
    faded_->colorTransform(whole.get(), fade.get());
    // The raw pointer is kept only to compare against the next bitmapData.
    fadedFrom_ = bitmapData.get();
    fadedVersion_ = bitmapData->version();
    fadedAlpha_ = alpha_;
    return faded_;
}

namespace {
// Exposes an int field holding an enumeration index as a script property: reads return the name
// through nameOf, and writes store the index that indexOf gives.
template <class T, int T::*F, const DrawEnum* E>
void enumProperty(rt::ClassBuilder<T>& b, const char* name) {
    b.property(
        name, [](T& self) { return E->nameOf(self.*F); },
        [](T& self, const rt::Dynamic& v) { self.*F = E->indexOf(v); });
}
}  // namespace

RT_REGISTER(LineStyle, "format.gfx.LineStyle", [](rt::ClassBuilder<LineStyle>& b) {
    // The enumerated fields are left out here and added below as name-based properties.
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

// Registered under the bare name Gradient, unlike the format.gfx names of the other records here.
RT_REGISTER(Gradient, "Gradient", [](rt::ClassBuilder<Gradient>& b) {
    b.constructor<>()
        .field<&Gradient::matrix>("matrix")
        .field<&Gradient::focus>("focus")
        .property(
            "colors", [](Gradient& g) { return rt::toDynamic(g.colors); },
            [](Gradient& g, const rt::Dynamic& v) { g.colors = rt::fromDynamic<std::vector<int>>(v); })
        .property(
            "alphas", [](Gradient& g) { return rt::toDynamic(g.alphas); },
            [](Gradient& g, const rt::Dynamic& v) { g.alphas = rt::fromDynamic<std::vector<double>>(v); })
        .property(
            "ratios", [](Gradient& g) { return rt::toDynamic(g.ratios); },
            [](Gradient& g, const rt::Dynamic& v) { g.ratios = rt::fromDynamic<std::vector<int>>(v); });
    enumProperty<Gradient, &Gradient::type, &gradientTypes>(b, "type");
    enumProperty<Gradient, &Gradient::spread, &spreadMethods>(b, "spread");
    enumProperty<Gradient, &Gradient::interp, &interpolationMethods>(b, "interp");
});

RT_REGISTER(Image, "format.gfx.Image", [](rt::ClassBuilder<Image>& b) {
    // smooth defaults to true when a script passes only the matrix; matrix and smooth are
    // read-only, with getters offered both as properties and as methods.
    b.constructor<nme::Matrix*, bool>(rt::defaults(true))
        .field<&Image::bitmapData>("bitmapData")
        .property<&Image::get_matrix>("matrix")
        .method<&Image::get_matrix>("get_matrix")
        .property<&Image::get_smooth>("smooth")
        .method<&Image::get_smooth>("get_smooth");
});

RT_REGISTER(BitmapFill, "format.gfx.BitmapFill", [](rt::ClassBuilder<BitmapFill>& b) {
    b.constructor<>()
        .field<&BitmapFill::bitmapData>("bitmapData")
        .field<&BitmapFill::matrix>("matrix")
        .field<&BitmapFill::repeat>("repeat")
        .field<&BitmapFill::smooth>("smooth")
        .property<&BitmapFill::get_alpha, &BitmapFill::set_alpha>("alpha")
        .method<&BitmapFill::set_alpha>("set_alpha(value)");
});

}  // namespace kestrin::svg::gfx
