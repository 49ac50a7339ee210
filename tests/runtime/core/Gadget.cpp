/*
 * Registers the fixture's interface, enum and two classes with the runtime. Gadget's builder names
 * Widget as its base, so reflection on a Gadget also finds count and bump.
 */
#include "Gadget.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace fixture {

// The function-local static registers on the first call and returns that same Class afterwards.
rt::Class* namedInterface() {
    static rt::Class* c = rt::registerInterface("test.Named");
    return c;
}

rt::Class* shapeEnum() {
    static rt::Class* c =
        rt::registerEnum("test.Shape", {{rt::String("Dot"), 0}, {rt::String("Circle"), 1}, {rt::String("Rect"), 2}});
    return c;
}

RT_REGISTER(Widget, "test.Widget",
            [](rt::ClassBuilder<Widget>& b) { b.field<&Widget::count>("count").method<&Widget::bump>("bump"); });

RT_REGISTER(Gadget, "test.Gadget", [](rt::ClassBuilder<Gadget>& b) {
    b.extends<Widget>()
        .implements(namedInterface())
        .constructor<rt::String, int>()
        .readOnlyField<&Gadget::id>("id")
        .property<&Gadget::get_label, &Gadget::set_label>("label")
        .property<&Gadget::get_area>("area")
        .method<&Gadget::scale>("scale")
        .staticVar<&Gadget::created>("created")
        .staticMethod<&Gadget::make>("make")
        .constant("MAX", 10);
});

// Calling shapeEnum during static initialisation registers test.Shape as this file loads, not only
// on its first use.
[[maybe_unused]] static const bool shapeRegistered = (shapeEnum(), true);

}  // namespace fixture
