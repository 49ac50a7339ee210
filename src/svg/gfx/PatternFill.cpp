#include "svg/gfx/PatternFill.hpp"

#include <cmath>

#include "runtime/core/ClassBuilder.hpp"

namespace kestrin::svg::gfx {

void PatternFill::updateMatrix(const nme::geom::Affine& pathMatrix) {
    nme::geom::Affine m = nme::geom::Affine::box(1, 1, std::atan2(y2 - y1, x2 - x1), x1, y1);
    m = m.followedBy(fillMatrix->affine()).followedBy(pathMatrix);
    matrix = rt::make<nme::Matrix>(m);
}

RT_REGISTER(PatternFill, "format.svg.BitmapFill", [](rt::ClassBuilder<PatternFill>& b) {
    b.extends<BitmapFill>()
        .constructor<>()
        .field<&PatternFill::fillMatrix>("fillMatrix")
        .field<&PatternFill::x1>("x1")
        .field<&PatternFill::y1>("y1")
        .field<&PatternFill::x2>("x2")
        .field<&PatternFill::y2>("y2")
        .method("updateMatrix", 1, [](PatternFill& self, rt::Args a) {
            auto* m = rt::arg(a, 0).as<nme::Matrix>();
            self.updateMatrix(m ? m->affine() : nme::geom::Affine{});
            return rt::Dynamic();
        });
});

}  // namespace kestrin::svg::gfx
