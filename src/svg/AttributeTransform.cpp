// Transform lists: translate, scale, matrix, rotate and skews, applied to the matrix in place, left to right.
#include <cmath>
#include <vector>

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

// The numbers between the brackets of "name(n1, n2 ...)".
std::vector<double> bracketNumbers(const std::string& t) {
    std::vector<double> numbers;
    const size_t open = t.find('(');
    std::string rest = t.substr(open + 1, t.size() - open - 2);
    for (char& ch : rest)
        if (ch == ',') ch = ' ';
    size_t at = 0;
    while ((at = rest.find_first_not_of(" \t\r\n", at)) != std::string::npos) {
        const size_t end = rest.find_first_of(" \t\r\n", at);
        numbers.push_back(parseNumber(rt::String(rest.substr(at, end - at))));
        at = end;
    }
    return numbers;
}

// rotate(angle [cx cy]), skewX(angle), skewY(angle) and translate(x): the steps the patterns
// above leave out. False when the text is none of them.
bool applyAngleStep(nme::geom::Affine& matrix, const std::string& t) {
    const size_t open = t.find('(');
    if (open == std::string::npos) return false;
    const std::string name = t.substr(0, open);
    const std::vector<double> n = bracketNumbers(t);
    const double radians = n.empty() ? 0 : n[0] * M_PI / 180;
    nme::geom::Affine step;
    if (name == "rotate" && (n.size() == 1 || n.size() == 3)) {
        const double cx = n.size() == 3 ? n[1] : 0, cy = n.size() == 3 ? n[2] : 0;
        const double cos = std::cos(radians), sin = std::sin(radians);
        step = {cos, sin, -sin, cos, cx - cos * cx + sin * cy, cy - sin * cx - cos * cy};
    } else if (name == "skewX" && n.size() == 1) {
        step = {1, 0, std::tan(radians), 1, 0, 0};
    } else if (name == "skewY" && n.size() == 1) {
        step = {1, std::tan(radians), 0, 1, 0, 0};
    } else if (name == "translate" && n.size() == 1) {
        step = {1, 0, 0, 1, n[0], 0};
    } else {
        return false;
    }
    matrix = step.followedBy(matrix);
    return true;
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
            // Two numbers may be parted by white space alone: scale(2 3).
            std::vector<double> n = bracketNumbers(t.str().substr(t.view().find("scale(")));
            double sx = n.empty() ? parseNumber(scaleMatch->matched(1)) : n[0];
            scale(matrix, sx, n.size() > 1 ? n[1] : sx);
        } else if (matchesWithinLimits(*matrixMatch, t)) {
            nme::geom::Affine step{parseNumber(matrixMatch->matched(1)), parseNumber(matrixMatch->matched(2)),
                             parseNumber(matrixMatch->matched(3)), parseNumber(matrixMatch->matched(4)),
                             parseNumber(matrixMatch->matched(5)), parseNumber(matrixMatch->matched(6))};
            matrix = step.followedBy(matrix);
        } else if (!applyAngleStep(matrix, t.str())) {
            RT_TRACE(rt::Dynamic(rt::String("Warning, unknown transform:") + t));
        }
    }
}

}  // namespace kestrin::svg
