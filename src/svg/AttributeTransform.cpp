// Transform lists: translate, scale and matrix, applied to the matrix in place, left to right.
#include "runtime/core/Trace.hpp"
#include "svg/PatternMatch.hpp"
#include "svg/AttributeReader.hpp"
#include "svg/TextNumbers.hpp"

namespace kestrin::svg {

namespace {

// Each step is applied before the matrix so far, so it acts in the coordinates that earlier
// steps (rotations and skews included) set up: the whole matrix is multiplied.
void translate(nme::geom::Affine& m, double x, double y) {
    m.tx = m.a * x + m.c * y + m.tx;
    m.ty = m.b * x + m.d * y + m.ty;
}

void scale(nme::geom::Affine& m, double sx, double sy) {
    m.a *= sx;
    m.b *= sx;
    m.c *= sy;
    m.d *= sy;
}

}  // namespace

void AttributeReader::applyTransform(nme::geom::Affine& matrix, const rt::String& text) const {
    static const rt::Ref<rt::EReg> translateMatch = rt::make<rt::EReg>("translate\\((.*)[, ](.*)\\)", "");
    static const rt::Ref<rt::EReg> scaleMatch = rt::make<rt::EReg>("scale\\((.[^,]*)([, ](.*))?\\)", "");
    static const rt::Ref<rt::EReg> matrixMatch =
        rt::make<rt::EReg>("matrix\\((.*?)[, ]+(.*?)[, ]+(.*?)[, ]+(.*?)[, ]+(.*?)[, ]+(.*?)\\)", "");
    for (const rt::String& piece : text.split(")")) {
        rt::String t = trimmed(piece);
        if (t.empty()) continue;
        t += ")";
        if (matchesWithinLimits(*translateMatch, t)) {
            translate(matrix, parseNumber(translateMatch->matched(1)), parseNumber(translateMatch->matched(2)));
        } else if (matchesWithinLimits(*scaleMatch, t)) {
            double sx = parseNumber(scaleMatch->matched(1));
            rt::String second = scaleMatch->matched(3);
            scale(matrix, sx, second.isNull() ? sx : parseNumber(second));
        } else if (matchesWithinLimits(*matrixMatch, t)) {
            nme::geom::Affine step{parseNumber(matrixMatch->matched(1)), parseNumber(matrixMatch->matched(2)),
                             parseNumber(matrixMatch->matched(3)), parseNumber(matrixMatch->matched(4)),
                             parseNumber(matrixMatch->matched(5)), parseNumber(matrixMatch->matched(6))};
            matrix = step.followedBy(matrix);
        } else {
            RT_TRACE(rt::Dynamic(rt::String("Warning, unknown transform:") + t));
        }
    }
}

}  // namespace kestrin::svg
