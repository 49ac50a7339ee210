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

std::string_view localName(std::string_view n) { return n.starts_with("svg:") ? n.substr(4) : n; }

// Numbers parted by white space or commas; unreadable ones are left out.
std::vector<double> numberList(const rt::String& text) {
    std::vector<double> out;
    const std::string t = text.str();
    size_t at = 0;
    while ((at = t.find_first_not_of(" \t\r\n,", at)) != std::string::npos) {
        const size_t end = t.find_first_of(" \t\r\n,", at);
        const double v = parseNumber(rt::String(t.substr(at, end - at)));
        if (std::isfinite(v)) out.push_back(v);
        at = end;
    }
    return out;
}

double number(const rt::Xml& node, const char* name, double fallback) {
    if (!node.exists(name)) return fallback;
    const double v = parseNumber(trimmed(node.get(name)));
    return std::isfinite(v) ? v : fallback;
}

std::string text(const rt::Xml& node, const char* name) {
    return node.exists(name) ? trimmed(node.get(name)).str() : "";
}

Turbulence readTurbulence(const rt::Xml& node) {
    Turbulence t;
    const std::vector<double> f = numberList(node.exists("baseFrequency") ? node.get("baseFrequency") : rt::String());
    t.baseX = f.empty() ? 0 : f[0];
    t.baseY = f.size() > 1 ? f[1] : t.baseX;
    // A whole number of octaves; past a dozen they add nothing that shows.
    t.octaves = int(std::clamp(number(node, "numOctaves", 1), -1.0, 1e6));
    t.seed = std::round(number(node, "seed", 0));
    t.stitch = text(node, "stitchTiles") == "stitch";
    t.fractal = text(node, "type") == "fractalNoise";
    return t;
}

int channelSelector(const std::string& name) { return name == "R" ? 0 : name == "G" ? 1 : name == "B" ? 2 : 3; }

// The kernel and its placing; `error` says what makes the primitive unusable.
Convolution readConvolution(const rt::Xml& node, std::string& error) {
    // A kernel this large a side costs too much at every pixel.
    constexpr double kMaxOrder = 32;
    Convolution c;
    const std::vector<double> order = numberList(node.exists("order") ? node.get("order") : rt::String("3"));
    const double ox = order.empty() ? 3 : order[0], oy = order.size() > 1 ? order[1] : ox;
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
    if (c.kernel.size() != size_t(c.orderX) * size_t(c.orderY)) {
        error = "its kernelMatrix does not hold order x order numbers";
        return c;
    }
    double sum = 0;
    for (double k : c.kernel) sum += k;
    c.divisor = number(node, "divisor", sum);
    if (c.divisor == 0) c.divisor = 1;
    c.bias = number(node, "bias", 0);
    c.targetX = int(std::clamp(number(node, "targetX", c.orderX / 2), -1.0, kMaxOrder));
    c.targetY = int(std::clamp(number(node, "targetY", c.orderY / 2), -1.0, kMaxOrder));
    if (c.targetX < 0 || c.targetX >= c.orderX || c.targetY < 0 || c.targetY >= c.orderY) {
        error = "its target lies outside its kernel";
        return c;
    }
    const std::string edge = text(node, "edgeMode");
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
    l.constant = std::max(0.0, number(node, specular ? "specularConstant" : "diffuseConstant", 1));
    l.exponent = std::clamp(number(node, "specularExponent", 1), 1.0, 128.0);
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
            l.spotExponent = number(light, "specularExponent", 1);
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
    std::pair<const char*, std::optional<double>*> sides[] = {
        {"x", &r.x}, {"y", &r.y}, {"width", &r.width}, {"height", &r.height}};
    for (auto& [name, side] : sides) {
        if (!node.exists(name)) continue;
        const rt::String value = trimmed(node.get(name));
        double v;
        if (boxUnits) {
            const bool percent = value.view().ends_with('%');
            v = parseNumber(percent ? value.substr(0, int64_t(value.view().size()) - 1) : value) / (percent ? 100 : 1);
        } else {
            v = lengths ? reader.getLength(*lengths, value, name) : parseNumber(value);
        }
        if (std::isfinite(v)) *side = v;
    }
    return r;
}

}  // namespace

std::array<double, 20> colorMatrix(const std::string& type, const std::vector<double>& values) {
    std::array<double, 20> m{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    if (type == "saturate") {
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
        m = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.2125, 0.7154, 0.0721, 0, 0};
    } else if (values.size() == 20) {  // "matrix"; a list of another length leaves the identity
        std::copy(values.begin(), values.end(), m.begin());
    }
    return m;
}

nme::geom::Vec2 FilterChain::reach() const {
    nme::geom::Vec2 reach;
    for (const FilterStep& s : steps) {
        if (s.kind == FilterStep::Kind::Blur) reach = {reach.x + 3 * s.x, reach.y + 3 * s.y};
        if (s.kind == FilterStep::Kind::Offset || s.kind == FilterStep::Kind::Morphology)
            reach = {reach.x + std::abs(s.x), reach.y + std::abs(s.y)};
        if (s.kind == FilterStep::Kind::DisplacementMap)
            reach = {reach.x + std::abs(s.displacement.scale) / 2, reach.y + std::abs(s.displacement.scale) / 2};
        if (s.kind == FilterStep::Kind::ConvolveMatrix)
            reach = {reach.x + s.convolution.orderX, reach.y + s.convolution.orderY};
        if (s.kind == FilterStep::Kind::DropShadow)
            reach = {reach.x + std::abs(s.x) + 3 * s.deviationX, reach.y + std::abs(s.y) + 3 * s.deviationY};
        // A tile repeats pixels from anywhere in the region; those who take the reach bound it.
        if (s.kind == FilterStep::Kind::Tile) reach = {reach.x + 1e9, reach.y + 1e9};
    }
    return reach;
}

int64_t FilterChain::costPerPixel() const {
    int64_t cost = 0;
    for (const FilterStep& s : steps) {
        switch (s.kind) {
            case FilterStep::Kind::ConvolveMatrix:
                cost += 1 + s.convolution.orderX * s.convolution.orderY / 8;
                break;
            case FilterStep::Kind::Turbulence:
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
    static const std::vector<rt::String> kProperties = {"flood-color", "flood-opacity", "lighting-color",
                                                        "color-interpolation-filters"};
    FilterChain chain;
    auto own = reader.getStyles(filter, nullptr, kProperties, {});
    const rt::String space = trimmed(styleText(own, "color-interpolation-filters"));
    chain.linearRGB = space != "sRGB";
    for (const auto& child : filter.children()) {
        if (child->kind() != rt::Xml::Element) continue;
        const rt::Xml& node = *child;
        const std::string_view tag = localName(node.get_nodeName().view());
        FilterStep step;
        step.in = text(node, "in");
        step.in2 = text(node, "in2");
        step.result = text(node, "result");
        step.subregion = readSubregion(node, reader, lengths, boxUnits);
        auto styles = reader.getStyles(node, nullptr, kProperties, {});
        auto flood = [&] {
            const rt::String color = styleText(styles, "flood-color");
            step.color = uint32_t(reader.getColor(color, 0).value_or(0)) & 0xFFFFFF;
            step.opacity = std::clamp(reader.getFloatStyle("flood-opacity", styles, 1), 0.0, 1.0) *
                           (color.empty() ? 1 : AttributeReader::colorAlpha(color));
            if (!std::isfinite(step.opacity)) step.opacity = 1;
        };
        auto deviations = [&](double& x, double& y) {
            const std::vector<double> d =
                numberList(node.exists("stdDeviation") ? node.get("stdDeviation") : rt::String());
            x = d.empty() ? 0 : std::max(0.0, d[0]);
            y = d.size() > 1 ? std::max(0.0, d[1]) : x;
        };
        if (tag == "feGaussianBlur") {
            step.kind = FilterStep::Kind::Blur;
            deviations(step.x, step.y);
        } else if (tag == "feOffset") {
            step.kind = FilterStep::Kind::Offset;
            step.x = number(node, "dx", 0);
            step.y = number(node, "dy", 0);
        } else if (tag == "feFlood") {
            step.kind = FilterStep::Kind::Flood;
            flood();
        } else if (tag == "feComposite") {
            step.kind = FilterStep::Kind::Composite;
            step.mode = node.exists("operator") ? text(node, "operator") : "over";
            step.k = {number(node, "k1", 0), number(node, "k2", 0), number(node, "k3", 0), number(node, "k4", 0)};
        } else if (tag == "feMerge") {
            step.kind = FilterStep::Kind::Merge;
            for (const auto& m : node.children())
                if (m->kind() == rt::Xml::Element && localName(m->get_nodeName().view()) == "feMergeNode")
                    step.merged.push_back(text(*m, "in"));
        } else if (tag == "feBlend") {
            step.kind = FilterStep::Kind::Blend;
            step.mode = node.exists("mode") ? text(node, "mode") : "normal";
        } else if (tag == "feColorMatrix") {
            step.kind = FilterStep::Kind::ColorMatrix;
            const std::string type = node.exists("type") ? text(node, "type") : "matrix";
            step.matrix = colorMatrix(type, numberList(node.exists("values") ? node.get("values") : rt::String()));
        } else if (tag == "feComponentTransfer") {
            step.kind = FilterStep::Kind::ComponentTransfer;
            for (const auto& f : node.children()) {
                if (f->kind() != rt::Xml::Element) continue;
                const std::string_view func = localName(f->get_nodeName().view());
                static constexpr std::string_view kFuncs[] = {"feFuncR", "feFuncG", "feFuncB", "feFuncA"};
                const auto at = std::find(std::begin(kFuncs), std::end(kFuncs), func);
                if (at == std::end(kFuncs)) continue;
                ChannelTransfer& t = step.transfer[size_t(at - std::begin(kFuncs))];
                const std::string type = text(*f, "type");
                t.table = numberList(f->exists("tableValues") ? f->get("tableValues") : rt::String());
                t.type = type == "table"      ? ChannelTransfer::Type::Table
                         : type == "discrete" ? ChannelTransfer::Type::Discrete
                         : type == "linear"   ? ChannelTransfer::Type::Linear
                         : type == "gamma"    ? ChannelTransfer::Type::Gamma
                                              : ChannelTransfer::Type::Identity;
                t.slope = number(*f, "slope", 1);
                t.intercept = number(*f, "intercept", 0);
                t.amplitude = number(*f, "amplitude", 1);
                t.exponent = number(*f, "exponent", 1);
                t.offset = number(*f, "offset", 0);
            }
        } else if (tag == "feMorphology") {
            step.kind = FilterStep::Kind::Morphology;
            step.mode = node.exists("operator") ? text(node, "operator") : "erode";
            const std::vector<double> r = numberList(node.exists("radius") ? node.get("radius") : rt::String());
            step.x = r.empty() ? 0 : r[0];
            step.y = r.size() > 1 ? r[1] : step.x;
        } else if (tag == "feDropShadow") {
            step.kind = FilterStep::Kind::DropShadow;
            step.x = number(node, "dx", 2);
            step.y = number(node, "dy", 2);
            if (node.exists("stdDeviation")) deviations(step.deviationX, step.deviationY);
            else step.deviationX = step.deviationY = 2;
            flood();
        } else if (tag == "feTurbulence") {
            step.kind = FilterStep::Kind::Turbulence;
            step.turbulence = readTurbulence(node);
        } else if (tag == "feDisplacementMap") {
            step.kind = FilterStep::Kind::DisplacementMap;
            step.displacement.scale = number(node, "scale", 0);
            step.displacement.xChannel = channelSelector(text(node, "xChannelSelector"));
            step.displacement.yChannel = channelSelector(text(node, "yChannelSelector"));
        } else if (tag == "feConvolveMatrix") {
            step.kind = FilterStep::Kind::ConvolveMatrix;
            std::string error;
            step.convolution = readConvolution(node, error);
            if (!error.empty()) {
                if (chain.unsupported.empty()) chain.unsupported = std::string(tag) + " (" + error + ")";
                continue;
            }
        } else if (tag == "feImage") {
            step.kind = FilterStep::Kind::Image;
            step.href = trimmed(hrefOf(node)).str();
            step.node = &node;
        } else if (tag == "feTile") {
            step.kind = FilterStep::Kind::Tile;
        } else if (tag == "feDiffuseLighting" || tag == "feSpecularLighting") {
            step.kind = FilterStep::Kind::Lighting;
            step.lighting = readLighting(node, tag == "feSpecularLighting");
            const rt::String color = styleText(styles, "lighting-color");
            step.lighting.color =
                color.empty() ? 0xFFFFFF : uint32_t(reader.getColor(color, 0xFFFFFF).value_or(0xFFFFFF)) & 0xFFFFFF;
        } else {
            if (chain.unsupported.empty()) chain.unsupported = std::string(tag);
            continue;
        }
        chain.steps.push_back(std::move(step));
    }
    return chain;
}

}  // namespace kestrin::svg::render
