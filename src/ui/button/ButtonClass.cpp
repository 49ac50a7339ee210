// Script registration of the SVG button: its fields, its properties and setters, its faces.
#include "runtime/core/ClassBuilder.hpp"
#include "ui/button/Button.hpp"

namespace kestrin::ui {

// Registers Button with the script runtime under the name "Button"; the lambda receives the class
// builder and declares, in one chain, what scripts may read, write and call on an instance.
RT_REGISTER(Button, "Button", [](rt::ClassBuilder<Button>& b) {
    // Scripts see a Button as an nme::Sprite, and construction hands only the first script
    // argument to make<Button>. Each named property pairs a getter with a setter, and the same
    // setters are listed again as methods, so assigning "toggle" and calling set_toggle both reach
    // set_toggle. The sprite and minimum-size entries have getters only and read face and
    // toggleFace directly; svgBorder and svgToggleBorder store the float in the face and do
    // nothing more, so that write alone rebuilds no face.
    b.extends<nme::Sprite>()
        .constructor([](rt::Args a) -> rt::Dynamic { return rt::Dynamic(rt::make<Button>(rt::arg(a, 0))); })
        .field<&Button::_width>("_width")
        .field<&Button::_height>("_height")
        .field<&Button::toggleMode>("toggleMode")
        .property<&Button::get_toggleValue, &Button::set_toggle>("toggle")
        .property<&Button::get_borderColor, &Button::set_borderColor>("borderColor")
        .property<&Button::get_borderThick, &Button::set_borderThick>("borderThick")
        .property<&Button::get_backgroundAlpha, &Button::set_backgroundAlpha>("backgroundAlpha")
        .field<&Button::svgTemplateContext>("svgTemplateContext")
        .property<&Button::get_width, &Button::set_width>("width")
        .property<&Button::get_height, &Button::set_height>("height")
        .property<&Button::get_svg, &Button::set_svg>("svg")
        .property<&Button::get_svgToggle, &Button::set_svgToggle>("svgToggle")
        .property("svgSprite", [](Button& x) { return rt::Dynamic(x.face.sprite); })
        .property("svgToggleSprite", [](Button& x) { return rt::Dynamic(x.toggleFace.sprite); })
        .property("svgMinWidth", [](Button& x) { return rt::Dynamic(x.face.minWidth); })
        .property("svgMinHeight", [](Button& x) { return rt::Dynamic(x.face.minHeight); })
        .property("svgToggleMinWidth", [](Button& x) { return rt::Dynamic(x.toggleFace.minWidth); })
        .property("svgToggleMinHeight", [](Button& x) { return rt::Dynamic(x.toggleFace.minHeight); })
        .property(
            "svgBorder", [](Button& x) { return rt::Dynamic(x.face.border); },
            [](Button& x, const rt::Dynamic& v) { x.face.border = v.asFloat(); })
        .property(
            "svgToggleBorder", [](Button& x) { return rt::Dynamic(x.toggleFace.border); },
            [](Button& x, const rt::Dynamic& v) { x.toggleFace.border = v.asFloat(); })
        .field<&Button::preventDraving>("preventDraving")
        .method<&Button::set_toggle>("set_toggle")
        .method<&Button::set_borderColor>("set_borderColor")
        .method<&Button::set_borderThick>("set_borderThick")
        .method<&Button::set_backgroundAlpha>("set_backgroundAlpha")
        .method<&Button::set_svg>("set_svg")
        .method<&Button::set_svgToggle>("set_svgToggle")
        .method<&Button::draw>("draw")
        .method<&Button::renderSVG>("renderSVG")
        .method<&Button::centerSvg>("centerSvg")
        .method<&Button::getSVGXML>("getSVGXML")
        .method<&Button::destroy>("destroy");
});

}  // namespace kestrin::ui
