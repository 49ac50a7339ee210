// The filter functions a filter property may list instead of naming a filter element: blur(),
// drop-shadow() and the colour functions, each the primitive it stands for.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "svg/AttributeReader.hpp"
#include "svg/TextNumbers.hpp"
#include "svg/render/FilterChain.hpp"

namespace kestrin::svg::render {

namespace {

// One function's arguments, parted by white space outside brackets (a colour's own commas and
// brackets stay whole).
std::vector<std::string> arguments(const std::string& text) {
    // Brackets raise the depth, so a colour like rgb(0, 0, 0) stays one word. At depth 0 white
    // space splits, while a comma splits only before anything is collected; any later comma stays
    // in its word. For example, "2px 3px red" gives three words.
    std::vector<std::string> out;
    std::string word;
    int depth = 0;
    for (char c : text) {
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (depth == 0 &&
            (c == ' ' || c == '\t' || c == '\n' || c == '\r' || (c == ',' && out.empty() && word.empty()))) {
            if (!word.empty()) out.push_back(std::move(word));
            word.clear();
            continue;
        }
        word += c;
    }
    if (!word.empty()) out.push_back(std::move(word));
    return out;
}

// A length in user units (px and the absolute units; none means px); NaN when unreadable.
double length(const std::string& text) {
    // Every unit name here is two letters, which the two-character cut below relies on. "3mm" is 3
    // × 96 / 25.4 ≈ 11.34.
    struct Unit {
        const char* name;
        double px;
    };
    static constexpr Unit kUnits[] = {{"px", 1},         {"pt", 4.0 / 3},   {"pc", 16},
                                      {"mm", 96 / 25.4}, {"cm", 96 / 2.54}, {"in", 96}};
    for (const Unit& u : kUnits)
        if (text.ends_with(u.name)) return parseNumber(rt::String(text.substr(0, text.size() - 2))) * u.px;
    const double v = parseNumber(rt::String(text));
    // Only a bare 0 reads as a length; "2" gives NaN.
    return v == 0 || text.empty()
               ? v
               : std::numeric_limits<double>::quiet_NaN();  // a bare number other than 0 is no length
}

// A number or a percentage, as a fraction; NaN when unreadable.
double amount(const std::string& text) {
    // "50%" gives 0.5; a plain number is taken as the fraction itself.
    if (text.ends_with('%')) return parseNumber(rt::String(text.substr(0, text.size() - 1))) / 100;
    return parseNumber(rt::String(text));
}

// An angle in degrees.
double angle(const std::string& text) {
    struct Unit {
        const char* name;
        double degrees;
    };
    // Order matters: "grad" is tried before "rad", so "100grad" is 90 degrees rather than "100g"
    // in radians. "0.25turn" is also 90.
    static constexpr Unit kUnits[] = {{"deg", 1}, {"grad", 0.9}, {"rad", 180 / std::numbers::pi}, {"turn", 360}};
    for (const Unit& u : kUnits)
        if (text.ends_with(u.name))
            return parseNumber(rt::String(text.substr(0, text.size() - std::string_view(u.name).size()))) * u.degrees;
    const double v = parseNumber(rt::String(text));
    // A bare 0 is 0 degrees; any other bare number is NaN.
    return v == 0 ? 0 : std::numeric_limits<double>::quiet_NaN();
}

FilterStep matrixStep(const std::array<double, 20>& m) {
    FilterStep step;
    step.kind = FilterStep::Kind::ColorMatrix;
    step.matrix = m;
    return step;
}

// With colour set, t goes to red, green and blue and alpha is left as the step starts; otherwise
// only alpha gets t.
FilterStep transferStep(bool colour, ChannelTransfer t) {
    FilterStep step;
    step.kind = FilterStep::Kind::ComponentTransfer;
    if (colour) step.transfer[0] = step.transfer[1] = step.transfer[2] = t;
    else step.transfer[3] = t;
    return step;
}

ChannelTransfer linear(double slope, double intercept) {
    ChannelTransfer t;
    t.type = ChannelTransfer::Type::Linear;
    t.slope = slope;
    t.intercept = intercept;
    return t;
}

ChannelTransfer table(std::vector<double> values) {
    ChannelTransfer t;
    t.type = ChannelTransfer::Type::Table;
    t.table = std::move(values);
    return t;
}

// The step a colour function stands for, at `a` (its amount, already checked).
std::optional<FilterStep> colourStep(const std::string& name, double a) {
    // k is the share of the original left, so amounts above 1 act as 1 for grayscale, sepia,
    // invert and opacity, though not for saturate, brightness or contrast. At a = 1 every
    // grayscale row is 0.2126, 0.7152, 0.0722; at 0 it is the identity (0.2126 + 0.7874 = 1).
    const double k = 1 - std::min(a, 1.0);
    if (name == "grayscale")
        return matrixStep({0.2126 + 0.7874 * k,
                           0.7152 - 0.7152 * k,
                           0.0722 - 0.0722 * k,
                           0,
                           0,
                           0.2126 - 0.2126 * k,
                           0.7152 + 0.2848 * k,
                           0.0722 - 0.0722 * k,
                           0,
                           0,
                           0.2126 - 0.2126 * k,
                           0.7152 - 0.7152 * k,
                           0.0722 + 0.9278 * k,
                           0,
                           0,
                           0,
                           0,
                           0,
                           1,
                           0});
    if (name == "sepia")
        return matrixStep({0.393 + 0.607 * k,
                           0.769 - 0.769 * k,
                           0.189 - 0.189 * k,
                           0,
                           0,
                           0.349 - 0.349 * k,
                           0.686 + 0.314 * k,
                           0.168 - 0.168 * k,
                           0,
                           0,
                           0.272 - 0.272 * k,
                           0.534 - 0.534 * k,
                           0.131 + 0.869 * k,
                           0,
                           0,
                           0,
                           0,
                           0,
                           1,
                           0});
    if (name == "saturate") return matrixStep(colorMatrix("saturate", {a}));
    // Invert is the table {a, 1 − a}: 1 maps v to 1 − v, while 0.5 gives a flat 0.5.
    if (name == "invert") return transferStep(true, table({std::min(a, 1.0), 1 - std::min(a, 1.0)}));
    // The table {0, a} scales alpha by a.
    if (name == "opacity") return transferStep(false, table({0, std::min(a, 1.0)}));
    if (name == "brightness") return transferStep(true, linear(a, 0));
    // Contrast pivots on 0.5: a·0.5 + 0.5 − 0.5·a is always 0.5.
    if (name == "contrast") return transferStep(true, linear(a, 0.5 - 0.5 * a));
    return std::nullopt;
}

}  // namespace

// Reads each name(args) in turn, making one step per function in the order written. Any function
// that can't be read fails the whole list, with a message in `error`.
std::optional<FilterChain> readFilterFunctions(const rt::String& value, const AttributeReader& reader,
                                               std::string& error) {
    FilterChain chain;
    chain.linearRGB = false;  // the functions work on the colours as written
    const std::string text = trimmed(value).str();
    size_t at = 0;
    while ((at = text.find_first_not_of(" \t\r\n", at)) != std::string::npos) {
        const size_t open = text.find('(', at);
        // The closing bracket of this function, past any inside its arguments.
        size_t close = open;
        for (int depth = 0; close != std::string::npos && close < text.size(); ++close) {
            if (text[close] == '(') ++depth;
            if (text[close] == ')' && --depth == 0) break;
        }
        if (open == std::string::npos || close >= text.size()) {
            error = "it is not a list of filter functions";
            return std::nullopt;
        }
        // The name is taken as written up to the bracket, so "blur (2px)" names "blur " and
        // matches none of the names below.
        const std::string name = text.substr(at, open - at);
        const std::vector<std::string> args = arguments(text.substr(open + 1, close - open - 1));
        at = close + 1;
        auto fail = [&](const std::string& why) {
            error = name + "(): " + why;
            return std::nullopt;
        };
        // drop-shadow takes up to three lengths and a colour; every other function takes one
        // argument.
        if (args.size() > (name == "drop-shadow" ? 4u : 1u)) return fail("too many arguments");
        const std::string first = args.empty() ? "" : args[0];
        if (name == "blur") {
            // No argument means no blur; a bare number other than 0 fails, since length gives NaN.
            const double d = args.empty() ? 0 : length(first);
            if (!(d >= 0) || !std::isfinite(d)) return fail("its radius is not a length of 0 or more");
            FilterStep step;
            step.kind = FilterStep::Kind::Blur;
            step.deviation = {d, d};
            chain.steps.push_back(step);
        } else if (name == "drop-shadow") {
            // An optional colour, first or last, around two or three lengths.
            FilterStep step;
            step.kind = FilterStep::Kind::DropShadow;
            std::vector<double> lengths;
            std::string colour;
            for (const std::string& arg : args) {
                // Any argument that reads as a finite length counts as one, in any position; the
                // first other word is the colour.
                const double v = length(arg);
                if (std::isfinite(v)) lengths.push_back(v);
                else if (colour.empty()) colour = arg;
                else return fail("it holds two colours");
            }
            if (lengths.size() < 2 || lengths.size() > 3 || (lengths.size() == 3 && lengths[2] < 0))
                return fail("it needs an x and y offset and a blur of 0 or more");
            step.shift = {lengths[0], lengths[1]};
            // The third length is a blur radius, halved into a deviation: 8px gives 4.
            const double deviation = lengths.size() == 3 ? lengths[2] / 2 : 0;
            step.deviation = {deviation, deviation};
            // No colour means opaque black.
            const std::optional<int> rgb =
                colour.empty() ? std::optional<int>(0) : reader.getColor(rt::String(colour), std::nullopt);
            if (!rgb) return fail("its colour is not readable");
            step.color = uint32_t(*rgb) & 0xFFFFFF;
            step.opacity = colour.empty() ? 1 : AttributeReader::colorAlpha(rt::String(colour));
            chain.steps.push_back(step);
        } else if (name == "hue-rotate") {
            // Measured in degrees: 0.5turn gives 180.
            const double turn = args.empty() ? 0 : angle(first);
            if (!std::isfinite(turn)) return fail("its angle is not readable");
            chain.steps.push_back(matrixStep(colorMatrix("hueRotate", {turn})));
        } else {
            // A missing amount is 1, the full effect.
            const double a = args.empty() ? 1 : amount(first);
            if (!(a >= 0) || !std::isfinite(a)) return fail("its amount is not a number of 0 or more");
            // Unknown names are caught only here, after the amount check, so an unknown name whose
            // amount fails that check reports the amount instead.
            std::optional<FilterStep> step = colourStep(name, a);
            if (!step) {
                error = "no filter function " + name + "()";
                return std::nullopt;
            }
            chain.steps.push_back(*step);
        }
    }
    // Empty or all-white-space text fails here.
    if (chain.steps.empty()) {
        error = "it lists no filter functions";
        return std::nullopt;
    }
    return chain;
}

}  // namespace kestrin::svg::render
