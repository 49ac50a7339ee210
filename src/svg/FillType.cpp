#include "svg/FillType.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace kestrin::svg {

namespace {
rt::Class* fillTypeEnum() {
    static rt::Class* c =
        rt::registerEnum("format.svg.FillType", {{"FillGrad", 1}, {"FillSolid", 1}, {"BitmapFill", 1}, {"FillNone", 0}});
    return c;
}
[[maybe_unused]] const bool fillTypeRegistered = (fillTypeEnum(), true);
}  // namespace

rt::Dynamic FillType::toDynamic() const {
    rt::Dynamic arg;
    switch (kind) {
    case FillGrad: arg = rt::Dynamic(gradient); break;
    case FillSolid: arg = rt::Dynamic(color); break;
    case BitmapFill: arg = rt::Dynamic(pattern); break;
    case FillNone: return fillTypeEnum()->createEnum(int(kind), {});
    }
    return fillTypeEnum()->createEnum(int(kind), rt::Args(&arg, 1));
}

}  // namespace kestrin::svg
