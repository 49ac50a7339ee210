// Reading a filter element's primitives from its children.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "svg/AttributeReader.hpp"
#include "svg/Href.hpp"
#include "svg/TextNumbers.hpp"
#include "svg/render/FilterChain.hpp"

namespace kestrin::svg::render {

namespace {

// Only the "svg:" prefix is stripped, so a tag written with another prefix matches no primitive
// and is reported as not understood.
std::string_view localName(std::string_view n) { return n.starts_with("svg:") ? n.substr(4) : n; }

// Numbers parted by white space or commas; unreadable ones are left out.
std::vector<double> numberList(const rt::String& text) {
    // Runs of spaces, tabs, line breaks and commas all part numbers alike, so "1,,2 3" yields {1,
    // 2, 3}. Pieces that parseNumber returns as non-finite are dropped rather than ending the
    // list.
    std::vector<double> out;
    const std::string t = text.str();
    size_t at = 0;
    while ((at = t.find_first_not_of(" \t\r\n,", at)) != std::string::npos) {
        // At the last piece this is npos, and substr then takes the rest of the text; setting `at`
        // to npos makes the next search fail and ends the loop.
        const size_t end = t.find_first_of(" \t\r\n,", at);
        const double v = parseNumber(rt::String(t.substr(at, end - at)));
        if (std::isfinite(v)) out.push_back(v);
        at = end;
    }
    return out;
}

// Falls back both when the attribute is absent and when its trimmed text parses to a non-finite
// value, so callers never see NaN or infinity from here.
double number(const rt::Xml& node, const char* name, double fallback) {
    if (!node.exists(name)) return fallback;
    const double v = parseNumber(trimmed(node.get(name)));
    return std::isfinite(v) ? v : fallback;
}

// An absent attribute and an empty one both give "", which every caller's comparison treats as the
// default.
std::string text(const rt::Xml& node, const char* name) {
    return node.exists(name) ? trimmed(node.get(name)).str() : "";
}

Turbulence readTurbulence(const rt::Xml& node) {
    Turbulence t;
    // A missing baseFrequency gives an empty list and a frequency of 0; a single number serves for
    // both x and y.
    const std::vector<double> f = numberList(node.exists("baseFrequency") ? node.get("baseFrequency") : rt::String());
    t.baseX = f.empty() ? 0 : f[0];
    t.baseY = f.size() > 1 ? f[1] : t.baseX;
    // A whole number of octaves; past a dozen they add nothing that shows.
    t.octaves = int(std::clamp(number(node, "numOctaves", 1), -1.0, 1e6));
    // The seed is rounded to the nearest whole number.
    t.seed = std::round(number(node, "seed", 0));
    t.stitch = text(node, "stitchTiles") == "stitch";
    t.fractal = text(node, "type") == "fractalNoise";
    return t;
}

// Anything but "R", "G" or "B", including an empty or absent selector, picks channel 3, alpha.
int channelSelector(const std::string& name) { return name == "R" ? 0 : name == "G" ? 1 : name == "B" ? 2 : 3; }

// The kernel and its placing; `error` says what makes the primitive unusable.
Convolution readConvolution(const rt::Xml& node, std::string& error) {
    // A kernel this large a side costs too much at every pixel.
    constexpr double kMaxOrder = 32;
    Convolution c;
    // With no order attribute the kernel is 3 x 3; one number gives a square kernel, so "3 2"
    // means 3 wide and 2 high.
    const std::vector<double> order = numberList(node.exists("order") ? node.get("order") : rt::String("3"));
    const double ox = order.empty() ? 3 : order[0], oy = order.size() > 1 ? order[1] : ox;
    // The negated test also rejects NaN; 2.5 or 0 fail here before the size limit below is
    // checked.
    if (!(ox >= 1 && oy >= 1) || ox != std::floor(ox) || oy != std::floor(oy)) {
        error = "its order is not a whole number of at least 1";
        return c;
    }
    if (ox > kMaxOrder || oy > kMaxOrder) {
        error = "its order is over 32";
        return c;
    }
    c.orderX = int(ox), c.orderY = int(oy);
    c.kernel = numberList(node.exists("kernelMatrix") ? node.get("kernelMatrix") : rt::String());
    // A 3 x 2 order needs exactly 6 numbers; any other count makes the primitive unusable, and the
    // chain is then reported unsupported.
    if (c.kernel.size() != size_t(c.orderX) * size_t(c.orderY)) {
        error = "its kernelMatrix does not hold order x order numbers";
        return c;
    }
    double sum = 0;
    for (double k : c.kernel) sum += k;
    // The divisor defaults to the kernel's sum, and a zero divisor, given or summed (as for {1,
    // -1, 0, ...}), becomes 1 so the run never divides by zero.
    c.divisor = number(node, "divisor", sum);
    if (c.divisor == 0) c.divisor = 1;
    c.bias = number(node, "bias", 0);
    // The default target is the kernel's middle by integer division: order 3 gives 1, order 4
    // gives 2. The clamp keeps the int conversion in range and leaves -1 for a negative target,
    // which the check below rejects.
    c.targetX = int(std::clamp(number(node, "targetX", c.orderX / 2), -1.0, kMaxOrder));
    c.targetY = int(std::clamp(number(node, "targetY", c.orderY / 2), -1.0, kMaxOrder));
    if (c.targetX < 0 || c.targetX >= c.orderX || c.targetY < 0 || c.targetY >= c.orderY) {
        error = "its target lies outside its kernel";
        return c;
    }
    const std::string edge = text(node, "edgeMode");
    // An edgeMode not given or not known duplicates the edge pixels.
    c.edge = edge == "wrap"   ? Convolution::Edge::Wrap
             : edge == "none" ? Convolution::Edge::None
                              : Convolution::Edge::Duplicate;
    c.preserveAlpha = text(node, "preserveAlpha") == "true";
    return c;
}

// The primitive's constants and its light, its first light child (none: a distant light
// straight along the surface, which lights nothing).
Lighting readLighting(const rt::Xml& node, bool specular) {
    Lighting l;
    l.specular = specular;
    l.surfaceScale = number(node, "surfaceScale", 1);
    // The constant comes from the attribute matching the kind of lighting, and a negative one is
    // raised to 0.
    l.constant = std::max(0.0, number(node, specular ? "specularConstant" : "diffuseConstant", 1));
    // The specular exponent is held within 1..128 whatever the attribute says.
    l.exponent = std::clamp(number(node, "specularExponent", 1), 1.0, 128.0);
    // Children that are not light elements are skipped with continue; the first light found ends
    // the loop, so any later lights are ignored.
    for (const auto& child : node.children()) {
        if (child->kind() != rt::Xml::Element) continue;
        const rt::Xml& light = *child;
        const std::string_view tag = localName(light.get_nodeName().view());
        if (tag == "feDistantLight") {
            l.source = Lighting::Source::Distant;
            l.azimuth = number(light, "azimuth", 0);
            l.elevation = number(light, "elevation", 0);
        } else if (tag == "fePointLight" || tag == "feSpotLight") {
            l.source = tag == "fePointLight" ? Lighting::Source::Point : Lighting::Source::Spot;
            l.x = number(light, "x", 0), l.y = number(light, "y", 0), l.z = number(light, "z", 0);
            l.atX = number(light, "pointsAtX", 0), l.atY = number(light, "pointsAtY", 0),
            l.atZ = number(light, "pointsAtZ", 0);
            // The spot light's own specularExponent is read from the light element, apart from the
            // primitive's exponent above, and is not clamped.
            l.spotExponent = number(light, "specularExponent", 1);
            // The cone angle is set only when limitingConeAngle is present, and a negative angle
            // counts as its size.
            if (light.exists("limitingConeAngle")) l.coneAngle = std::abs(number(light, "limitingConeAngle", 180));
        } else {
            continue;
        }
        break;
    }
    return l;
}

// The subregion sides the primitive gives; unreadable ones count as not given.
FilterStep::Subregion readSubregion(const rt::Xml& node, const AttributeReader& reader, const LengthSource* lengths,
                                    bool boxUnits) {
    FilterStep::Subregion r;
    // Each attribute name is paired with the side it fills, so the same parsing serves all four.
    std::pair<const char*, std::optional<double>*> sides[] = {
        {"x", &r.x}, {"y", &r.y}, {"width", &r.width}, {"height", &r.height}};
    for (auto& [name, side] : sides) {
        if (!node.exists(name)) continue;
        const rt::String value = trimmed(node.get(name));
        double v;
        if (boxUnits) {
            // In bounding-box units "50%" and "0.5" both give 0.5: a trailing percent sign is cut
            // off and the number divided by 100.
            const bool percent = value.view().ends_with('%');
            v = parseNumber(percent ? value.substr(0, int64_t(value.view().size()) - 1) : value) / (percent ? 100 : 1);
        } else {
            // In user space, a filter element given as `lengths` lets the reader resolve units;
            // without one the text must be a plain number.
            v = lengths ? reader.getLength(*lengths, value, name) : parseNumber(value);
        }
        // A value that does not parse leaves its side unset, so the subregion falls back to the
        // inputs' union for that side.
        if (std::isfinite(v)) *side = v;
    }
    return r;
}

// The properties of a filter and its primitives that paint: colours, opacities and the colour
// space.
const std::vector<rt::String> kPaintProperties = {"flood-color", "flood-opacity", "lighting-color",
                                                  "color-interpolation-filters"};

// How one primitive's own attributes are read into its step; `error` says what makes it
// unusable.
struct Primitive {
    // What a read function sees: the primitive's node, the reader, the paint properties resolved
    // for that node, and its tag without prefix.
    struct Source {
        const rt::Xml& node;
        const AttributeReader& reader;
        AttributeReader::StyleMap styles;  // its paint properties
        std::string_view tag;
    };
    std::string_view tag;
    FilterStep::Kind kind;
    // A plain function pointer; the table's lambdas capture nothing, so each converts to one.
    void (*read)(const Source& source, FilterStep& step, std::string& error);
};

nme::geom::Vec2 deviations(const rt::Xml& node) {
    // Negative deviations become 0; a single number serves for both axes, and none gives {0, 0}.
    const std::vector<double> d = numberList(node.exists("stdDeviation") ? node.get("stdDeviation") : rt::String());
    const double x = d.empty() ? 0 : std::max(0.0, d[0]);
    return {x, d.size() > 1 ? std::max(0.0, d[1]) : x};
}

void readFlood(const Primitive::Source& in, FilterStep& step) {
    // The colour text comes from the node's resolved styles, not straight from an attribute.
    const rt::String color = styleText(in.styles, "flood-color");
    // An unset or unreadable colour gives black; only the RGB bits are kept, because alpha goes
    // into the opacity.
    step.color = uint32_t(in.reader.getColor(color, 0).value_or(0)) & 0xFFFFFF;
    // The colour's own alpha multiplies the clamped flood-opacity: a colour with alpha 0.5 and
    // flood-opacity 0.8 gives 0.4. With no colour text only flood-opacity counts.
    step.opacity = std::clamp(in.reader.getFloatStyle("flood-opacity", in.styles, 1), 0.0, 1.0) *
                   (color.empty() ? 1 : AttributeReader::colorAlpha(color));
    // A non-finite product is replaced by full opacity.
    if (!std::isfinite(step.opacity)) step.opacity = 1;
}

FilterStep::Operator compositeOperator(const std::string& name) {
    using Op = FilterStep::Operator;
    // An absent or unknown operator composites over.
    return name == "in"           ? Op::In
           : name == "out"        ? Op::Out
           : name == "atop"       ? Op::Atop
           : name == "xor"        ? Op::Xor
           : name == "arithmetic" ? Op::Arithmetic
                                  : Op::Over;
}

FilterStep::Blend blendMode(const std::string& name) {
    using Blend = FilterStep::Blend;
    // An absent or unknown mode blends as normal.
    return name == "multiply"  ? Blend::Multiply
           : name == "screen"  ? Blend::Screen
           : name == "darken"  ? Blend::Darken
           : name == "lighten" ? Blend::Lighten
                               : Blend::Normal;
}

ChannelTransfer readTransfer(const rt::Xml& f) {
    ChannelTransfer t;
    const std::string type = text(f, "type");
    // tableValues is read whatever the type; only the table and discrete types use it.
    t.table = numberList(f.exists("tableValues") ? f.get("tableValues") : rt::String());
    t.type = type == "table"      ? ChannelTransfer::Type::Table
             : type == "discrete" ? ChannelTransfer::Type::Discrete
             : type == "linear"   ? ChannelTransfer::Type::Linear
             : type == "gamma"    ? ChannelTransfer::Type::Gamma
                                  : ChannelTransfer::Type::Identity;
    // Every parameter is read whatever the type, each with the default that leaves a linear or
    // gamma function as the identity.
    t.slope = number(f, "slope", 1);
    t.intercept = number(f, "intercept", 0);
    t.amplitude = number(f, "amplitude", 1);
    t.exponent = number(f, "exponent", 1);
    t.offset = number(f, "offset", 0);
    return t;
}

// Each feFuncX child fills the slot of its position in kFuncs; a later function for the same
// channel replaces an earlier one, and channels with none keep the identity transfer.
void readComponentTransfer(const rt::Xml& node, FilterStep& step) {
    static constexpr std::string_view kFuncs[] = {"feFuncR", "feFuncG", "feFuncB", "feFuncA"};
    for (const auto& f : node.children()) {
        if (f->kind() != rt::Xml::Element) continue;
        const auto at = std::find(std::begin(kFuncs), std::end(kFuncs), localName(f->get_nodeName().view()));
        if (at != std::end(kFuncs)) step.transfer[size_t(at - std::begin(kFuncs))] = readTransfer(*f);
    }
}

void readLightingStep(const Primitive::Source& in, FilterStep& step) {
    // Diffuse and specular lighting share this reader; the tag alone picks which constant is read
    // and how the light is computed.
    step.lighting = readLighting(in.node, in.tag == "feSpecularLighting");
    const rt::String color = styleText(in.styles, "lighting-color");
    // An unset or unreadable lighting-color lights in white.
    step.lighting.color =
        color.empty() ? 0xFFFFFF : uint32_t(in.reader.getColor(color, 0xFFFFFF).value_or(0xFFFFFF)) & 0xFFFFFF;
}

using Source = Primitive::Source;

// Tags are matched against this table one by one; a tag found in no row is reported as not
// understood.
const Primitive kPrimitives[] = {
    {"feGaussianBlur", FilterStep::Kind::Blur,
     [](const Source& in, FilterStep& step, std::string&) { step.deviation = deviations(in.node); }},
    {"feOffset", FilterStep::Kind::Offset,
     [](const Source& in, FilterStep& step, std::string&) {
         // Missing offsets are 0, so an feOffset with no attributes leaves its input in place.
         step.shift = {number(in.node, "dx", 0), number(in.node, "dy", 0)};
     }},
    {"feFlood", FilterStep::Kind::Flood, [](const Source& in, FilterStep& step, std::string&) { readFlood(in, step); }},
    {"feComposite", FilterStep::Kind::Composite,
     [](const Source& in, FilterStep& step, std::string&) {
         // k1..k4 are read for every operator but only matter to the arithmetic one.
         step.op = compositeOperator(text(in.node, "operator"));
         step.k = {number(in.node, "k1", 0), number(in.node, "k2", 0), number(in.node, "k3", 0),
                   number(in.node, "k4", 0)};
     }},
    {"feMerge", FilterStep::Kind::Merge,
     [](const Source& in, FilterStep& step, std::string&) {
         // Only feMergeNode children count, in document order, bottom first; an empty in takes the
         // step before.
         for (const auto& m : in.node.children())
             if (m->kind() == rt::Xml::Element && localName(m->get_nodeName().view()) == "feMergeNode")
                 step.merged.push_back(text(*m, "in"));
     }},
    {"feBlend", FilterStep::Kind::Blend,
     [](const Source& in, FilterStep& step, std::string&) { step.blend = blendMode(text(in.node, "mode")); }},
    {"feColorMatrix", FilterStep::Kind::ColorMatrix,
     [](const Source& in, FilterStep& step, std::string&) {
         // A missing type means "matrix"; a present type is used as written.
         const std::string type = in.node.exists("type") ? text(in.node, "type") : "matrix";
         step.matrix = colorMatrix(type, numberList(in.node.exists("values") ? in.node.get("values") : rt::String()));
     }},
    {"feComponentTransfer", FilterStep::Kind::ComponentTransfer,
     [](const Source& in, FilterStep& step, std::string&) { readComponentTransfer(in.node, step); }},
    {"feMorphology", FilterStep::Kind::Morphology,
     [](const Source& in, FilterStep& step, std::string&) {
         // Any operator but "dilate", or none, erodes.
         step.dilate = text(in.node, "operator") == "dilate";
         const std::vector<double> r = numberList(in.node.exists("radius") ? in.node.get("radius") : rt::String());
         const double x = r.empty() ? 0 : r[0];
         // One radius number serves for both axes; none gives {0, 0}.
         step.radius = {x, r.size() > 1 ? r[1] : x};
     }},
    {"feDropShadow", FilterStep::Kind::DropShadow,
     [](const Source& in, FilterStep& step, std::string&) {
         // feDropShadow's own defaults apply: dx and dy of 2, and a deviation of 2 only when
         // stdDeviation is absent.
         step.shift = {number(in.node, "dx", 2), number(in.node, "dy", 2)};
         step.deviation = in.node.exists("stdDeviation") ? deviations(in.node) : nme::geom::Vec2{2, 2};
         // The shadow's colour and opacity are read as a flood's, from flood-color and
         // flood-opacity.
         readFlood(in, step);
     }},
    {"feTurbulence", FilterStep::Kind::Turbulence,
     [](const Source& in, FilterStep& step, std::string&) { step.turbulence = readTurbulence(in.node); }},
    {"feDisplacementMap", FilterStep::Kind::DisplacementMap,
     [](const Source& in, FilterStep& step, std::string&) {
         // A missing scale is 0, which moves nothing.
         step.displacement.scale = number(in.node, "scale", 0);
         step.displacement.xChannel = channelSelector(text(in.node, "xChannelSelector"));
         step.displacement.yChannel = channelSelector(text(in.node, "yChannelSelector"));
     }},
    {"feConvolveMatrix", FilterStep::Kind::ConvolveMatrix,
     [](const Source& in, FilterStep& step, std::string& error) {
         // Errors from the convolution reader pass straight to the caller, which then leaves the
         // step out of the chain.
         step.convolution = readConvolution(in.node, error);
     }},
    {"feImage", FilterStep::Kind::Image,
     [](const Source& in, FilterStep& step, std::string&) {
         step.href = trimmed(hrefOf(in.node)).str();
         // The node is kept so the picture the document loaded for it can be found; the drawing
         // itself is recorded later by the walk.
         step.node = &in.node;
     }},
    {"feTile", FilterStep::Kind::Tile, [](const Source&, FilterStep&, std::string&) {}},
    {"feDiffuseLighting", FilterStep::Kind::Lighting,
     [](const Source& in, FilterStep& step, std::string&) { readLightingStep(in, step); }},
    {"feSpecularLighting", FilterStep::Kind::Lighting,
     [](const Source& in, FilterStep& step, std::string&) { readLightingStep(in, step); }},
};

}  // namespace

std::array<double, 20> colorMatrix(const std::string& type, const std::vector<double>& values) {
    // The identity in 4 x 5 row order: each row's four channel weights, then its offset.
    std::array<double, 20> m{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    if (type == "saturate") {
        // No value means 1, which makes this the identity: 0.213 + 0.787 = 1 and 0.715 - 0.715 =
        // 0. A value of 0 gives the same luminance weights in every colour row, which turns the
        // colours grey.
        const double s = values.empty() ? 1 : values[0];
        m = {0.213 + 0.787 * s,
             0.715 - 0.715 * s,
             0.072 - 0.072 * s,
             0,
             0,
             0.213 - 0.213 * s,
             0.715 + 0.285 * s,
             0.072 - 0.072 * s,
             0,
             0,
             0.213 - 0.213 * s,
             0.715 - 0.715 * s,
             0.072 + 0.928 * s,
             0,
             0,
             0,
             0,
             0,
             1,
             0};
    } else if (type == "hueRotate") {
        // The angle is in degrees; an angle of 0 gives c = 1 and s = 0, and the matrix reduces to
        // the identity.
        const double turn = (values.empty() ? 0 : values[0]) * std::numbers::pi / 180;
        const double c = std::cos(turn), s = std::sin(turn);
        m = {0.213 + c * 0.787 - s * 0.213,
             0.715 - c * 0.715 - s * 0.715,
             0.072 - c * 0.072 + s * 0.928,
             0,
             0,
             0.213 - c * 0.213 + s * 0.143,
             0.715 + c * 0.285 + s * 0.140,
             0.072 - c * 0.072 - s * 0.283,
             0,
             0,
             0.213 - c * 0.213 - s * 0.787,
             0.715 - c * 0.715 + s * 0.715,
             0.072 + c * 0.928 + s * 0.072,
             0,
             0,
             0,
             0,
             0,
             1,
             0};
    } else if (type == "luminanceToAlpha") {
        // The colour rows become zero and alpha becomes the luminance of R, G and B, with the
        // source alpha weighted 0.
        m = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.2125, 0.7154, 0.0721, 0, 0};
    } else if (values.size() == 20) {  // "matrix"; a list of another length leaves the identity
        // Any type not handled above, "matrix" or another, takes the values only when there are
        // exactly 20.
        std::copy(values.begin(), values.end(), m.begin());
    }
    return m;
}

// Reaches add up along the chain, whatever the steps' inputs: a blur of deviation 2 then an offset
// of dx 5 reaches 3 * 2 + 5 = 11 along x.
nme::geom::Vec2 FilterChain::reach() const {
    nme::geom::Vec2 reach;
    for (const FilterStep& s : steps) {
        // Three deviations hold nearly all of a Gaussian's weight, so a blur counts as spreading
        // that far.
        if (s.kind == FilterStep::Kind::Blur) reach = {reach.x + 3 * s.deviation.x, reach.y + 3 * s.deviation.y};
        if (s.kind == FilterStep::Kind::Offset) reach = {reach.x + std::abs(s.shift.x), reach.y + std::abs(s.shift.y)};
        if (s.kind == FilterStep::Kind::Morphology)
            reach = {reach.x + std::abs(s.radius.x), reach.y + std::abs(s.radius.y)};
        // Displacement moves a pixel by up to half the scale either way.
        if (s.kind == FilterStep::Kind::DisplacementMap)
            reach = {reach.x + std::abs(s.displacement.scale) / 2, reach.y + std::abs(s.displacement.scale) / 2};
        // The whole order is counted, whatever the target's place in the kernel.
        if (s.kind == FilterStep::Kind::ConvolveMatrix)
            reach = {reach.x + s.convolution.orderX, reach.y + s.convolution.orderY};
        if (s.kind == FilterStep::Kind::DropShadow)
            reach = {reach.x + std::abs(s.shift.x) + 3 * s.deviation.x,
                     reach.y + std::abs(s.shift.y) + 3 * s.deviation.y};
        // A tile repeats pixels from anywhere in the region; those who take the reach bound it.
        if (s.kind == FilterStep::Kind::Tile) reach = {reach.x + 1e9, reach.y + 1e9};
    }
    return reach;
}

// Per-step costs add up, so a chain of three plain steps costs 3.
int64_t FilterChain::costPerPixel() const {
    int64_t cost = 0;
    for (const FilterStep& s : steps) {
        switch (s.kind) {
            case FilterStep::Kind::ConvolveMatrix:
                // Integer division: a 3 x 3 kernel costs 1 + 9 / 8 = 2, a 32 x 32 one 1 + 128 =
                // 129.
                cost += 1 + s.convolution.orderX * s.convolution.orderY / 8;
                break;
            case FilterStep::Kind::Turbulence:
                // Octaves are counted within 1..12 whatever was read: 3 octaves cost 1 + 12 = 13.
                cost += 1 + std::clamp(s.turbulence.octaves, 1, 12) * 4;
                break;
            case FilterStep::Kind::Morphology:
                cost += 8;
                break;
            case FilterStep::Kind::Lighting:
                cost += 4;
                break;
            default:
                cost += 1;
        }
    }
    return cost;
}

FilterChain readFilterChain(const rt::Xml& filter, const AttributeReader& reader, const LengthSource* lengths,
                            bool boxUnits) {
    FilterChain chain;
    // The filter element's own paint properties give the colour space for the whole chain.
    auto own = reader.getStyles(filter, nullptr, kPaintProperties, {});
    const rt::String space = trimmed(styleText(own, "color-interpolation-filters"));
    // Anything but "sRGB", an absent property included, keeps linearRGB.
    chain.linearRGB = space != "sRGB";
    for (const auto& child : filter.children()) {
        if (child->kind() != rt::Xml::Element) continue;
        const rt::Xml& node = *child;
        const std::string_view tag = localName(node.get_nodeName().view());
        // A linear search of the primitive table by tag.
        const auto known = std::find_if(std::begin(kPrimitives), std::end(kPrimitives),
                                        [&](const Primitive& p) { return p.tag == tag; });
        if (known == std::end(kPrimitives)) {
            // Only the first unknown tag is recorded; the loop goes on, so later primitives are
            // still read into steps.
            if (chain.unsupported.empty()) chain.unsupported = std::string(tag);
            continue;
        }
        FilterStep step;
        step.kind = known->kind;
        // An empty in, in2 or result here is how a step takes the one before it.
        step.in = text(node, "in");
        step.in2 = text(node, "in2");
        step.result = text(node, "result");
        step.subregion = readSubregion(node, reader, lengths, boxUnits);
        // Each primitive resolves its own paint properties, so a flood colour set on the primitive
        // applies to it alone.
        const Primitive::Source source{node, reader, reader.getStyles(node, nullptr, kPaintProperties, {}), tag};
        std::string error;
        known->read(source, step, error);
        if (!error.empty()) {
            // The message reads as the tag with the reason in brackets; the failing step is left
            // out and reading continues.
            if (chain.unsupported.empty()) chain.unsupported = std::string(tag) + " (" + error + ")";
            continue;
        }
        chain.steps.push_back(std::move(step));
    }
    return chain;
}

}  // namespace kestrin::svg::render
