// Script registration of the text and image elements.
#include "svg/element/ElementReflection.hpp"
#include "svg/element/Image.hpp"
#include "svg/element/Text.hpp"

namespace kestrin::svg::element {

namespace {
// Parses the first argument as font-family text and converts the resulting list to a script value;
// both the member and the static form of parseFontFamily use it.
rt::Dynamic fontFamilies(rt::Args a) {
    return rt::toDynamic(Text::parseFontFamily(rt::fromDynamic<rt::String>(rt::arg(a, 0))));
}
}  // namespace

// Text exposes its position and offset sizes with getters, and plain fields for its format, its
// text and its style values.
RT_REGISTER(Text, "format.svg.element.Text", [](rt::ClassBuilder<Text>& b) {
    b.extends<DisplayEventElement>();
    fieldWithGetter<&Text::x>(b, "x");
    fieldWithGetter<&Text::y>(b, "y");
    // These offset fields are separate from getDOMOffsetWidth and getDOMOffsetHeight, which go
    // through Text's overrides and answer ints.
    fieldWithGetter<&Text::offsetWidth>(b, "offsetWidth");
    fieldWithGetter<&Text::offsetHeight>(b, "offsetHeight");
    // fill and stroke_colour are properties rather than fields because each value is converted in
    // both directions: fill through FillType, the colour through colourValue and colourFrom.
    b.field<&Text::textFormat>("textFormat")
        .field<&Text::text>("text")
        .property(
            "fill", [](Text& t) { return t.fill.toDynamic(); },
            [](Text& t, const rt::Dynamic& v) { t.fill = fillFrom(v); })
        .field<&Text::fill_alpha>("fill_alpha")
        .field<&Text::stroke_alpha>("stroke_alpha")
        .property(
            "stroke_colour", [](Text& t) { return colourValue(t.stroke_colour); },
            [](Text& t, const rt::Dynamic& v) { t.stroke_colour = colourFrom(v); })
        .field<&Text::stroke_width>("stroke_width")
        .field<&Text::font_family>("font_family")
        .field<&Text::font_size>("font_size")
        .field<&Text::font_weight>("font_weight")
        .field<&Text::kerning>("kerning")
        .field<&Text::letter_spacing>("letter_spacing")
        .field<&Text::text_anchor>("text_anchor")
        .field<&Text::alignment_baseline>("alignment_baseline")
        .method<&Text::load>("load")
        .method<&Text::setAttribute>("setAttribute(name)")
        .method("getBBox", 0, [](Text& t, rt::Args) { return t.getBBox(); })
        .method("getDOMOffsetWidth", 0, [](Text& t, rt::Args) { return rt::Dynamic(t.getDOMOffsetWidth()); })
        .method("getDOMOffsetHeight", 0, [](Text& t, rt::Args) { return rt::Dynamic(t.getDOMOffsetHeight()); })
        // A member, as scripts call it on a text element, and a static, as they reach the class.
        .method("parseFontFamily", 1, [](Text&, rt::Args a) { return fontFamilies(a); })
        .staticMethod("parseFontFamily", 1, &fontFamilies);
});

// Image exposes href and isString, its box with getters, its bitmap and the isHrefModified flag as
// plain fields, plus load, setAttribute and getBBox.
RT_REGISTER(Image, "format.svg.element.Image", [](rt::ClassBuilder<Image>& b) {
    b.extends<DisplayEventElement>().field<&Image::href>("href").field<&Image::isString>("isString");
    fieldWithGetter<&Image::x>(b, "x");
    fieldWithGetter<&Image::y>(b, "y");
    fieldWithGetter<&Image::width>(b, "width");
    fieldWithGetter<&Image::height>(b, "height");
    b.field<&Image::bitmapData>("bitmapData")
        .field<&Image::isHrefModified>("isHrefModified")
        .method<&Image::load>("load")
        .method<&Image::setAttribute>("setAttribute(name)")
        .method("getBBox", 0, [](Image& i, rt::Args) { return i.getBBox(); });
});

}  // namespace kestrin::svg::element
