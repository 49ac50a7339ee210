// Script registration of AttributeReader: colours cross as integers or null.
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "svg/AttributeReader.hpp"
#include "svg/ColorNames.hpp"

namespace kestrin::svg {

namespace {

rt::Dynamic argAt(rt::Args a, size_t i) { return i < a.size() ? a[i] : rt::Dynamic(); }
rt::String textAt(rt::Args a, size_t i) { return rt::Convert<rt::String>::from(argAt(a, i)); }
AttributeReader::StyleMap stylesAt(rt::Args a, size_t i) { return rt::Ref<rt::StringMap>(argAt(a, i).as<rt::StringMap>()); }

std::optional<int> color(const rt::Dynamic& v) {
    if (v.isNull()) return std::nullopt;
    return v.asInt();
}
rt::Dynamic colorValue(std::optional<int> c) { return c ? rt::Dynamic(*c) : rt::Dynamic(); }

rt::Ref<rt::StringMap> nameMap() { return colorNames(); }

std::vector<rt::String> names(rt::Args a, size_t i) { return rt::Convert<std::vector<rt::String>>::from(argAt(a, i)); }

}  // namespace

RT_REGISTER(AttributeReader, "format.svg.AttributeReader", [](rt::ClassBuilder<AttributeReader>& b) {
    b.method("getColor", 2, [](AttributeReader& r, rt::Args a) {
         return colorValue(r.getColor(textAt(a, 0), color(argAt(a, 1))));
     })
        .method("getColorStyle", 3, [](AttributeReader& r, rt::Args a) {
            return colorValue(r.getColorStyle(textAt(a, 0), stylesAt(a, 1), color(argAt(a, 2))));
        })
        .method("getStrokeStyle", 3, [](AttributeReader& r, rt::Args a) {
            return colorValue(r.getStrokeStyle(textAt(a, 0), stylesAt(a, 1), color(argAt(a, 2))));
        })
        .method("getFloatStyle", 3, [](AttributeReader& r, rt::Args a) {
            return rt::Dynamic(r.getFloatStyle(textAt(a, 0), stylesAt(a, 1), argAt(a, 2).asFloat()));
        })
        .method("getStyle", 3, [](AttributeReader& r, rt::Args a) {
            return rt::Dynamic(r.getStyle(textAt(a, 0), stylesAt(a, 1), textAt(a, 2)));
        })
        .method("getStyleAndConvert", 4, [](AttributeReader& r, rt::Args a) {
            auto* conversion = argAt(a, 3).as<rt::StringMap>();
            if (!conversion) return argAt(a, 2);
            return r.getStyleAndConvert(textAt(a, 0), stylesAt(a, 1), argAt(a, 2), *conversion);
        })
        .method("getStyles", 4, [](AttributeReader& r, rt::Args a) {
            auto* node = argAt(a, 0).as<rt::Xml>();
            if (!node) rt::throwError("AttributeReader.getStyles: Xml node expected");
            return rt::Dynamic(r.getStyles(*node, stylesAt(a, 1), names(a, 2), names(a, 3)));
        })
        .method<&AttributeReader::getGrad>("getGrad")
        .method<&AttributeReader::setGrad>("setGrad")
        .method<&AttributeReader::getPattern>("getPattern")
        .method<&AttributeReader::setPattern>("setPattern")
        .staticMethod<&AttributeReader::parseHex>("parseHex")
        .staticProperty<&nameMap>("nameMap");
});

}  // namespace kestrin::svg
