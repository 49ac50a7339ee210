// Script registration of AttributeReader: colours cross as integers or null.
#include "kit/geom/Matrix.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/regex/EReg.hpp"
#include "svg/AttributeReader.hpp"
#include "svg/ColorNames.hpp"
#include "svg/dom/DOMElement.hpp"

namespace kestrin::svg {

namespace {

// Reading past the end gives a null Dynamic instead of failing, so a script may leave out trailing
// arguments such as the nil colour defaults; getColor("red") reaches color() with a null default.
rt::Dynamic argAt(rt::Args a, size_t i) { return i < a.size() ? a[i] : rt::Dynamic(); }
// Every text argument goes through the runtime's String conversion, including missing ones, which
// arrive as null.
rt::String textAt(rt::Args a, size_t i) { return rt::Convert<rt::String>::from(argAt(a, i)); }
AttributeReader::StyleMap stylesAt(rt::Args a, size_t i) { return rt::memberArg<rt::Ref<rt::StringMap>>(a, i); }

// Null means "no default colour" and becomes an empty optional; any other value is taken with
// asInt, so a script's 0xFF0000 is passed on as that integer.
std::optional<int> color(const rt::Dynamic& v) {
    if (v.isNull()) return std::nullopt;
    return v.asInt();
}
// The inverse of color(): a reader result with no colour goes back to the script as null rather
// than as any integer.
rt::Dynamic colorValue(std::optional<int> c) { return c ? rt::Dynamic(*c) : rt::Dynamic(); }

// Wraps colorNames as a function with no arguments so the registration below can bind it; scripts
// get the shared map itself.
rt::Ref<rt::StringMap> nameMap() { return colorNames(); }

// The reader's regular expressions as scripts know them; made once, at first use.
rt::Ref<rt::EReg> expression(const char* pattern, const char* options = "") {
    // With no options given, the expression is built with an empty option text.
    return rt::make<rt::EReg>(pattern, options);
}
rt::Ref<rt::EReg> styleSplit() {
    // Each accessor keeps its object in a function-local static, so every call, and so every
    // script read of the property, returns the same expression; the "g" option lets split cut at
    // every semicolon.
    static auto e = expression(";", "g");
    return e;
}
rt::Ref<rt::EReg> styleValue() {
    // Both groups are greedy and keep the spaces around them, so "fill : red" captures "fill " and
    // "red", and the text still has to be trimmed.
    static auto e = expression("\\s*(.*)\\s*:\\s*(.*)\\s*");
    return e;
}
rt::Ref<rt::EReg> translateMatch() {
    static auto e = expression("translate\\((.*)[, ](.*)\\)");
    return e;
}
rt::Ref<rt::EReg> scaleMatch() {
    // The second number is optional: "scale(2)" gives group 1 "2" and no group 3, while
    // "scale(2,3)" gives "2", ",3" and "3".
    static auto e = expression("scale\\((.[^,]*)([, ](.*))?\\)");
    return e;
}
rt::Ref<rt::EReg> matrixMatch() {
    // The groups are lazy and need six values parted by commas or spaces, so "matrix(1 0 0 1 5 6)"
    // yields "1", "0", "0", "1", "5" and "6".
    static auto e = expression("matrix\\((.*?)[, ]+(.*?)[, ]+(.*?)[, ]+(.*?)[, ]+(.*?)[, ]+(.*?)\\)");
    return e;
}
rt::Ref<rt::EReg> urlMatch() {
    // Group 1 is everything after the '#' up to the final ')', so "url(#g1)" gives "g1".
    static auto e = expression("url\\(#(.*)\\)");
    return e;
}

// Lengths of a node's element, which knows its viewport; a node without one reads plain.
class NodeLengths : public LengthSource {
public:
    // The cast gives null both for a node with no element and for an element that is no
    // LengthSource; either way ownerViewBox answers none.
    explicit NodeLengths(const DOMElement& node)
        : node_(node), element_(dynamic_cast<const LengthSource*>(node.element.get())) {}
    // The XML always comes from the node itself, whether or not it has an element.
    const rt::Xml* xml() const override { return node_.xml.get(); }
    std::optional<Size> ownerViewBox() const override { return element_ ? element_->ownerViewBox() : std::nullopt; }

private:
    // Held by reference: the node must outlive this object, which getFloat keeps to a temporary
    // inside one call.
    const DOMElement& node_;
    const LengthSource* element_;
};

// Turns a script array into a list of attribute names; a missing argument reaches the conversion
// as null.
std::vector<rt::String> names(rt::Args a, size_t i) { return rt::Convert<std::vector<rt::String>>::from(argAt(a, i)); }

}  // namespace

// For each lambda-bound method, the integer after the signature matches the count of its
// parameters.
RT_REGISTER(AttributeReader, "format.svg.AttributeReader", [](rt::ClassBuilder<AttributeReader>& b) {
    // A nil default reaches getColor as an empty optional; whatever optional it returns goes back
    // as an integer or null.
    b.method("getColor(text: String, def: Int = nil): Int", 2,
             [](AttributeReader& r, rt::Args a) { return colorValue(r.getColor(textAt(a, 0), color(argAt(a, 1)))); })
        .method("getColorStyle(key: String, styles: StringMap, def: Int = nil): Int", 3,
                [](AttributeReader& r, rt::Args a) {
                    // The default and the result are converted as in getColor; the style map is
                    // taken from position 1.
                    return colorValue(r.getColorStyle(textAt(a, 0), stylesAt(a, 1), color(argAt(a, 2))));
                })
        .method("getStrokeStyle(key: String, styles: StringMap, def: Int = nil): Int", 3,
                [](AttributeReader& r, rt::Args a) {
                    return colorValue(r.getStrokeStyle(textAt(a, 0), stylesAt(a, 1), color(argAt(a, 2))));
                })
        .method("getFillStyle(key: String, node: Xml, styles: StringMap, def: FillType): FillType", 4,
                [](AttributeReader& r, rt::Args a) {
                    // The node is not read: a fill comes from the style map alone.
                    return r.getFillStyle(textAt(a, 0), stylesAt(a, 2), FillType::fromDynamic(argAt(a, 3))).toDynamic();
                })
        .method("getFloatStyle(key: String, styles: StringMap, def: Float): Float", 3,
                [](AttributeReader& r, rt::Args a) {
                    // The default has no nil form here: it is read with asFloat, and the result
                    // returns as a Float.
                    return rt::Dynamic(r.getFloatStyle(textAt(a, 0), stylesAt(a, 1), argAt(a, 2).asFloat()));
                })
        .method("getStyle(key: String, styles: StringMap, def: String): String", 3,
                [](AttributeReader& r, rt::Args a) {
                    // The default text goes through the same conversion as the key.
                    return rt::Dynamic(r.getStyle(textAt(a, 0), stylesAt(a, 1), textAt(a, 2)));
                })
        .method("getStyleAndConvert(key: String, styles: StringMap, def: Dynamic, conversion: StringMap): Dynamic", 4,
                [](AttributeReader& r, rt::Args a) {
                    // A conversion argument that is no StringMap gives null here; then the default
                    // at position 2 is returned as given and no style is read.
                    auto* conversion = rt::memberArg<rt::StringMap*>(a, 3);
                    if (!conversion) return argAt(a, 2);
                    return r.getStyleAndConvert(textAt(a, 0), stylesAt(a, 1), argAt(a, 2), *conversion);
                })
        .method("getStyles(node: Xml, parent: StringMap, read: Array, local: Array): StringMap", 4,
                [](AttributeReader& r, rt::Args a) {
                    // Unlike the other methods, getStyles needs a real node and raises an error
                    // instead of falling back to a default.
                    auto* node = rt::memberArg<rt::Xml*>(a, 0);
                    if (!node) rt::throwError("AttributeReader.getStyles: Xml node expected");
                    // The parent map may be null; both name arrays list attributes read from the
                    // node, and names in the second are also never taken from the parent.
                    return rt::Dynamic(r.getStyles(*node, stylesAt(a, 1), names(a, 2), names(a, 3)));
                })
        .method("getFloat(element: format.svg.DOMElement, name: String, def: Float = 0): Float", 3,
                [](AttributeReader& r, rt::Args a) {
                    auto* node = rt::memberArg<DOMElement*>(a, 0);
                    // The fallback is read before the element is checked, so getFloat(nil,
                    // "width", 5) returns 5 without touching the reader.
                    const double fallback = rt::numberArg(a, 2);
                    if (!node) return rt::Dynamic(fallback);
                    // The temporary NodeLengths lives until the end of this full expression, which
                    // is long enough for getFloat to use it.
                    return rt::Dynamic(r.getFloat(NodeLengths(*node), textAt(a, 1), fallback));
                })
        .method("applyTransform(matrix: Matrix, text: String): Void", 2,
                [](AttributeReader& r, rt::Args a) {
                    // The matrix is changed in place, so the script sees the result in the object
                    // it passed; a missing matrix is an error.
                    auto* m = rt::memberArg<nme::Matrix*>(a, 0);
                    if (!m) rt::throwError("AttributeReader.applyTransform: Matrix expected");
                    r.applyTransform(*m, textAt(a, 1));
                    // Declared Void, so the script receives null.
                    return rt::Dynamic();
                })
        .property("mSvg", [](AttributeReader& r) { return r.document().documentValue(); })
        .property("mParams", [](AttributeReader& r) { return rt::Dynamic(r.params()); })
        .property("mGrads", [](AttributeReader& r) { return rt::Dynamic(r.grads()); })
        .property("mPatterns", [](AttributeReader& r) { return rt::Dynamic(r.patterns()); })
        .method<&AttributeReader::getGrad>("getGrad(id)")
        .method<&AttributeReader::setGrad>("setGrad(id, grad)")
        .method<&AttributeReader::getPattern>("getPattern(id)")
        .method<&AttributeReader::setPattern>("setPattern(id, pattern)")
        .staticMethod<&AttributeReader::parseHex>("parseHex(text)")
        .staticProperty<&nameMap>("nameMap")
        .staticProperty<&styleSplit>("mStyleSplit")
        .staticProperty<&styleValue>("mStyleValue")
        .staticProperty<&translateMatch>("mTranslateMatch")
        .staticProperty<&scaleMatch>("mScaleMatch")
        .staticProperty<&matrixMatch>("mMatrixMatch")
        .staticProperty<&urlMatch>("mURLMatch");
});

}  // namespace kestrin::svg
