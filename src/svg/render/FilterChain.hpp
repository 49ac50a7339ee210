#pragma once
// A filter element's primitives, read from the document, and their run over the pixels of the
// element they filter. The primitives design tools write are understood: blurs, offsets, floods,
// composites, merges, blends, colour matrices, component transfers, morphology, drop shadows,
// turbulence, displacement maps, convolution matrices, lighting, tiles and images (of elements,
// files and data), each cut to its subregion; a chain with any other (or one in error) is
// reported unsupported, and the element is then drawn unfiltered.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "kit/display/Graphics.hpp"
#include "kit/geom/GeomMath.hpp"
#include "kit/raster/Surface.hpp"
#include "runtime/text/Xml.hpp"
#include "svg/render/FilterPrimitives.hpp"

namespace kestrin::svg {
class AttributeReader;
class LengthSource;
}  // namespace kestrin::svg

namespace kestrin::svg::render {

// One channel's function of feComponentTransfer (feFuncR, G, B or A), on values of 0..1.
struct ChannelTransfer {
    enum class Type { Identity, Table, Discrete, Linear, Gamma };
    Type type = Type::Identity;
    std::vector<double> table;
    double slope = 1, intercept = 0, amplitude = 1, exponent = 1, offset = 0;
    double apply(double v) const;
};

struct FilterStep {
    enum class Kind {
        Blur,
        Offset,
        Flood,
        Composite,
        Merge,
        Blend,
        ColorMatrix,
        DropShadow,
        ComponentTransfer,
        Morphology,
        Turbulence,
        DisplacementMap,
        ConvolveMatrix,
        Lighting,
        Image,
        Tile
    };
    Kind kind = Kind::Blur;
    // Inputs by result name, "SourceGraphic" or "SourceAlpha"; empty: the step before (the
    // source for the first).
    std::string in, in2, result;
    std::vector<std::string> merged;  // feMerge: its nodes' inputs, bottom first
    nme::geom::Vec2 deviation;  // blur, drop shadow: the blur's standard deviations
    nme::geom::Vec2 shift;  // offset, drop shadow: dx, dy
    nme::geom::Vec2 radius;  // morphology
    uint32_t color = 0;  // flood, drop shadow: straight RGB
    double opacity = 1;
    // feComposite's operator; one not known composites over.
    enum class Operator { Over, In, Out, Atop, Xor, Arithmetic } op = Operator::Over;
    std::array<double, 4> k{};  // arithmetic composite
    // feBlend's mode; one not known blends as normal.
    enum class Blend { Normal, Multiply, Screen, Darken, Lighten } blend = Blend::Normal;
    bool dilate = false;  // feMorphology's operator: dilate, else erode
    std::array<double, 20> matrix{};  // colour matrix, offsets in 0..1
    std::array<ChannelTransfer, 4> transfer;  // component transfer: R, G, B, A
    Turbulence turbulence;
    Displacement displacement;
    Convolution convolution;
    render::Lighting lighting;
    // feImage: the element it refers to ("#id") or the file or data it shows, its node (where
    // the document keeps the picture it loaded for it), and its drawing in target coordinates,
    // recorded by the walk (null: nothing to draw).
    std::string href;
    const rt::Xml* node = nullptr;
    rt::Ref<nme::Graphics> image;
    // The primitive subregion's sides that the primitive gives, in primitive units; those it
    // leaves out come from the union of its inputs' subregions (the filter region for a step
    // of no input, or of a standard one, and for a tile).
    struct Subregion {
        std::optional<double> x, y, width, height;
        bool given() const { return x || y || width || height; }
    } subregion;
};

struct FilterChain {
    std::vector<FilterStep> steps;
    bool linearRGB = true;  // color-interpolation-filters, linearRGB by default
    // The first primitive not understood or in error (its tag, and why); empty when every one is.
    std::string unsupported;
    // How far the chain moves or spreads what it draws along x and y, in primitive units: the
    // margin the source needs around the visible part.
    nme::geom::Vec2 reach() const;
    // What drawing one pixel of the chain costs, in pixels of a plain result: most steps cost
    // one, wide kernels and noise octaves more.
    int64_t costPerPixel() const;
};

// The colour matrix a feColorMatrix type and its values stand for, on straight RGBA with offsets
// in 0..1.
std::array<double, 20> colorMatrix(const std::string& type, const std::vector<double>& values);

// The chain a filter property's list of filter functions (blur(), drop-shadow(), grayscale(),
// ...) stands for; nullopt, with `error` saying why, when the list is not one.
std::optional<FilterChain> readFilterFunctions(const rt::String& value, const AttributeReader& reader,
                                               std::string& error);

// The primitives among the filter node's children, colours and properties read by `reader`.
// Subregions in user space are lengths of `lengths` (the filter element; none: plain numbers),
// in bounding-box units (`boxUnits`) fractions or percentages of the box.
FilterChain readFilterChain(const rt::Xml& filter, const AttributeReader& reader, const LengthSource* lengths = nullptr,
                            bool boxUnits = false);

// Where a chain runs: the maps from primitive units (as lengths, and as positions: in
// bounding-box units these differ by the box's corner) and from the target's coordinates (where
// images of elements are recorded) to the pixels of the source.
struct FilterSpace {
    nme::geom::Affine lengths, positions, target;
};

// Runs the chain over `source` (premultiplied, the pixels of the filter region). The result has
// the source's size.
nme::Surface runFilterChain(const FilterChain& chain, const nme::Surface& source, const FilterSpace& space);

}  // namespace kestrin::svg::render
