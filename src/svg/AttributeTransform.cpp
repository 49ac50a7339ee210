// Transform lists: translate, scale, matrix, rotate and skews, applied to the matrix in place, left to right.
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "runtime/core/Trace.hpp"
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

// The numbers between the brackets of "name(n1, n2 ...)", parted by white space, a comma, or
// nothing where a sign or a second point starts the next ("translate(30-20)"); none when
// anything else stands there.
std::optional<std::vector<double>> bracketNumbers(const std::string& t) {
    std::vector<double> numbers;
    const size_t open = t.find('(');
    const std::string_view rest = std::string_view(t).substr(open + 1, t.size() - open - 2);
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t at = 0;
    bool commaAllowed = false;
    while (true) {
        while (at < rest.size() && (isSpace(rest[at]) || (commaAllowed && rest[at] == ','))) {
            if (rest[at] == ',') commaAllowed = false;
            ++at;
        }
        if (at == rest.size()) return commaAllowed || numbers.empty() ? std::optional(numbers) : std::nullopt;
        const size_t length = numberLength(rest.substr(at));
        if (length == 0) return std::nullopt;
        numbers.push_back(parseNumber(rt::String(std::string(rest.substr(at, length)))));
        at += length;
        commaAllowed = true;
    }
}

// One step "name(numbers)" of a list applied to the matrix; false when the text is none of the
// steps, or its numbers are not as many as the step takes.
bool applyStep(nme::geom::Affine& matrix, const std::string& t) {
    const size_t open = t.find('(');
    if (open == std::string::npos) return false;
    // Steps may be parted by commas as well as white space.
    const size_t start = t.find_first_not_of(", \t\r\n");
    const std::string name = t.substr(start, t.find_last_not_of(" \t\r\n", open - 1) + 1 - start);
    const auto numbers = bracketNumbers(t);
    if (!numbers) return false;
    const std::vector<double>& n = *numbers;
    const double radians = n.empty() ? 0 : n[0] * M_PI / 180;
    if (name == "translate" && (n.size() == 1 || n.size() == 2)) {
        translate(matrix, n[0], n.size() == 2 ? n[1] : 0);
        return true;
    }
    if (name == "scale" && (n.size() == 1 || n.size() == 2)) {
        scale(matrix, n[0], n.size() == 2 ? n[1] : n[0]);
        return true;
    }
    nme::geom::Affine step;
    if (name == "matrix" && n.size() == 6) {
        step = {n[0], n[1], n[2], n[3], n[4], n[5]};
    } else if (name == "rotate" && (n.size() == 1 || n.size() == 3)) {
        const double cx = n.size() == 3 ? n[1] : 0, cy = n.size() == 3 ? n[2] : 0;
        const double cos = std::cos(radians), sin = std::sin(radians);
        step = {cos, sin, -sin, cos, cx - cos * cx + sin * cy, cy - sin * cx - cos * cy};
    } else if (name == "skewX" && n.size() == 1) {
        step = {1, 0, std::tan(radians), 1, 0, 0};
    } else if (name == "skewY" && n.size() == 1) {
        step = {1, std::tan(radians), 0, 1, 0, 0};
    } else {
        return false;
    }
    matrix = step.followedBy(matrix);
    return true;
}

}  // namespace

void AttributeReader::applyTransform(nme::geom::Affine& matrix, const rt::String& text) const {
    // Read by hand rather than by pattern: a transform is read for every element and gradient.
    for (const rt::String& piece : text.split(")")) {
        rt::String t = trimmed(piece);
        if (t.empty()) continue;
        t += ")";
        if (!applyStep(matrix, t.str())) RT_TRACE(rt::Dynamic(rt::String("Warning, unknown transform:") + t));
    }
}

}  // namespace kestrin::svg
