#pragma once
// The gradient record handed to Gfx.beginGradientFill: the arguments of the kit's
// beginGradientFill. The element layer's gradients carry these fields too, and are the element
// objects of their nodes.
#include <vector>

#include "kit/geom/Matrix.hpp"
#include "runtime/core/Class.hpp"
#include "svg/dom/NodeElement.hpp"
#include "svg/gfx/DrawEnums.hpp"

namespace kestrin::svg::gfx {

class Gradient : public NodeElement {
    RT_CLASS(Gradient)
public:
    int type = gradientType::LINEAR;
    std::vector<int> colors;
    std::vector<double> alphas;
    std::vector<int> ratios;
    rt::Ref<nme::Matrix> matrix = rt::make<nme::Matrix>();
    int spread = spread::PAD;
    int interp = interp::RGB;
    double focus = 0;
};

}  // namespace kestrin::svg::gfx
