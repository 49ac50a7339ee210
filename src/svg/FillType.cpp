/*
 * Converts FillType to and from the script enumeration format.svg.FillType, which is registered
 * when the program loads. Both directions use int(kind) and index() directly, so the order of
 * names in the registration must match Kind. fromDynamic never fails: any value it cannot read,
 * including an enum value whose argument has the wrong type, becomes FillNone.
 */
#include "svg/FillType.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace kestrin::svg {

namespace {
rt::Class* fillTypeEnum() {
    // The number beside each name matches the single argument toDynamic gives the first three
    // kinds and the absence of one for FillNone.
    static rt::Class* c = rt::registerEnum("format.svg.FillType",
                                           {{"FillGrad", 1}, {"FillSolid", 1}, {"BitmapFill", 1}, {"FillNone", 0}});
    return c;
}
// Calling fillTypeEnum during static initialisation registers the enumeration before any script
// can ask for it.
[[maybe_unused]] const bool fillTypeRegistered = (fillTypeEnum(), true);
}  // namespace

rt::Dynamic FillType::toDynamic() const {
    rt::Dynamic arg;
    switch (kind) {
        case FillGrad:
            arg = rt::Dynamic(gradient);
            break;
        case FillSolid:
            arg = rt::Dynamic(color);
            break;
        case BitmapFill:
            arg = rt::Dynamic(pattern);
            break;
        case FillNone:
            return fillTypeEnum()->createEnum(int(kind), {});
    }
    return fillTypeEnum()->createEnum(int(kind), rt::Args(&arg, 1));
}

FillType FillType::fromDynamic(const rt::Dynamic& v) {
    // Only values of this enumeration are read by index; a value of another enumeration falls
    // through to the checks below and ends as none.
    if (auto* e = v.as<rt::EnumValue>(); e && e->enumClass() == fillTypeEnum()) {
        const rt::Dynamic arg = e->args().empty() ? rt::Dynamic() : e->args()[0];
        switch (e->index()) {
            case FillGrad:
                if (auto* g = arg.as<gfx::Gradient>()) return grad(rt::Ref<gfx::Gradient>(g));
                return none();
            case FillSolid:
                // A solid fill whose argument is no number, such as FillSolid("red"), becomes no
                // fill.
                return arg.isNumber() ? solid(arg.asInt()) : none();
            case BitmapFill:
                if (auto* p = arg.as<gfx::BitmapFill>()) return bitmap(rt::Ref<gfx::BitmapFill>(p));
                return none();
            default:
                return none();
        }
    }
    // A bare number is taken as a solid colour, so 0xFF0000 gives a solid fill of that value.
    if (v.isNumber()) return solid(v.asInt());
    if (auto* g = v.as<gfx::Gradient>()) return grad(rt::Ref<gfx::Gradient>(g));
    if (auto* p = v.as<gfx::BitmapFill>()) return bitmap(rt::Ref<gfx::BitmapFill>(p));
    return none();
}

}  // namespace kestrin::svg
