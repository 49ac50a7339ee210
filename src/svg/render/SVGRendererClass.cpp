// The renderer as scripts reach it: every field and entry point by name.
#include "kit/events/KeyboardEvent.hpp"
#include "kit/events/MouseEvent.hpp"
#include "lua/LuaJIT.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "svg/document/SVGData.hpp"
#include "svg/element/Group.hpp"
#include "svg/element/Image.hpp"
#include "svg/element/PathBase.hpp"
#include "svg/element/SvgGroup.hpp"
#include "svg/element/Text.hpp"
#include "svg/element/Use.hpp"
#include "svg/gfx/GfxBytes.hpp"
#include "svg/render/SVGRenderer.hpp"

namespace kestrin::svg {

namespace {

using Args = rt::Args;

// A required object argument; a missing or mistyped one is a clear error.
template <class T>
T& need(Args a, size_t i, const char* call) {
    // The lookup gives null when argument i is absent or not a T, and that null is the only case
    // turned into a script error.
    T* value = rt::memberArg<T*>(a, i);
    // Indices are zero-based but the message counts from one. For example, need<gfx::Gfx>(a, 1,
    // "iterate") failing reports "SVGRenderer.iterate: argument 2 has the wrong type".
    if (!value)
        rt::throwError(rt::String("SVGRenderer.") + call + ": argument " + rt::numberToString(int(i) + 1) +
                       " has the wrong type");
    // Returning a reference lets every wrapper pass the object on without a null check, since a
    // null never reaches this line.
    return *value;
}

// Unlike need, nothing is checked here. Whatever memberArg yields for a missing or mistyped
// argument goes straight to the renderer, which suits optional parameters such as scaleRect.
template <class T>
rt::Ref<T> maybe(Args a, size_t i) {
    return rt::memberArg<rt::Ref<T>>(a, i);
}

// Optional matrix parameters use this raw pointer, which is handed to the renderer unchecked, so a
// nil matrix arrives as whatever memberArg returns for it.
const nme::Matrix* matrixArg(Args a, size_t i) { return rt::memberArg<nme::Matrix*>(a, i); }

// The walk over one element: target, element, recurse.
template <class E, void (SVGRenderer::*Visit)(gfx::Gfx&, E&, bool)>
rt::Dynamic visit(SVGRenderer& r, Args a) {
    (r.*Visit)(need<gfx::Gfx>(a, 0, "iterate"), need<E>(a, 1, "iterate"), rt::arg(a, 2).asBool());
    // An empty Dynamic is what the script signatures declare as Void.
    return {};
}

// Same shape as visit, for elements walked without a recurse flag, so only the target and the
// element are read.
template <class E, void (SVGRenderer::*Draw)(gfx::Gfx&, E&)>
rt::Dynamic leaf(SVGRenderer& r, Args a) {
    (r.*Draw)(need<gfx::Gfx>(a, 0, "iterate"), need<E>(a, 1, "iterate"));
    return {};
}

// All mouse routes share this adapter, so a wrongly typed event reports "mouseEvent" as the call
// name even when mouseDownEvent or another route was invoked.
template <void (SVGRenderer::*Route)(nme::MouseEvent&)>
rt::Dynamic mouse(SVGRenderer& r, Args a) {
    (r.*Route)(need<nme::MouseEvent>(a, 0, "mouseEvent"));
    return {};
}

// Keyboard routes work the same way, and their errors name "keyboardEvent" whichever route was
// called.
template <void (SVGRenderer::*Route)(nme::KeyboardEvent&)>
rt::Dynamic key(SVGRenderer& r, Args a) {
    (r.*Route)(need<nme::KeyboardEvent>(a, 0, "keyboardEvent"));
    return {};
}

}  // namespace

// Binds the script class name "format.svg.SVGRenderer" to SVGRenderer. Each field entry pairs a
// script name with a member pointer, and each method entry pairs a signature string, an argument
// count and a wrapper that unpacks Args.
RT_REGISTER(SVGRenderer, "format.svg.SVGRenderer", [](rt::ClassBuilder<SVGRenderer>& b) {
    using R = SVGRenderer;
    // Scripts build a renderer from one svgData argument.
    b.constructor<rt::Ref<SVGData>>("svgData")
        .field<&R::width>("width")
        .field<&R::height>("height")
        .field<&R::minWidth>("minWidth")
        .field<&R::minHeight>("minHeight")
        .field<&R::mSvg>("mSvg")
        .field<&R::mRoot>("mRoot")
        .field<&R::mMatrix>("mMatrix")
        .field<&R::mScaleRect>("mScaleRect")
        .field<&R::mFilter>("mFilter")
        .field<&R::mGroupPath>("mGroupPath")
        .field<&R::mIgnoreDot>("mIgnoreDot")
        .field<&R::isScript>("isScript")
        .method("iterate(target: Gfx, filter: Dynamic = nil): Gfx", 2,
                [](R& r, Args a) {
                    // The required Gfx is rewrapped as a Ref for the renderer. The filter at index
                    // 1 is passed through as a raw Dynamic, so nil and non-nil filters both reach
                    // iterate unchanged.
                    return rt::Dynamic(r.iterate(rt::Ref<gfx::Gfx>(&need<gfx::Gfx>(a, 0, "iterate")), rt::arg(a, 1)));
                })
        .method("iterateSvgGroup(target: Gfx, svg: SvgGroup, recurse: Bool): Void", 3,
                &visit<R::SvgGroup, &R::iterateSvgGroup>)
        .method("iterateGroup(target: Gfx, group: Group, recurse: Bool): Void", 3, &visit<R::Group, &R::iterateGroup>)
        .method("iterateUse(target: Gfx, use: Use, recurse: Bool): Void", 3, &visit<R::Use, &R::iterateUse>)
        .method("iterateDisplayElement(target: Gfx, element: DisplayElement, recurse: Bool): Void", 3,
                &visit<R::DisplayElement, &R::iterateDisplayElement>)
        .method("iteratePath(target: Gfx, path: PathBase): Void", 2, &leaf<R::PathBase, &R::iteratePath>)
        .method("iterateText(target: Gfx, text: Text): Void", 2, &leaf<R::Text, &R::iterateText>)
        .method("iterateImage(target: Gfx, image: Image): Void", 2, &leaf<R::Image, &R::iterateImage>)
        .method("iterateSpriteVisible(target: Gfx, element: DisplayElement, container: Bool): Bool", 3,
                [](R& r, Args a) {
                    // The Bool result is boxed into a Dynamic. The container flag goes through
                    // asBool on whatever value the script passed.
                    return rt::Dynamic(r.iterateSpriteVisible(need<gfx::Gfx>(a, 0, "iterateSpriteVisible"),
                                                              need<R::DisplayElement>(a, 1, "iterateSpriteVisible"),
                                                              rt::arg(a, 2).asBool()));
                })
        .method("iterateEvents(target: Gfx, element: DisplayEventElement): Void", 2,
                [](R& r, Args a) {
                    // Event wiring takes no recurse flag, and both arguments are required.
                    r.iterateEvents(need<gfx::Gfx>(a, 0, "iterateEvents"),
                                    need<R::DisplayEventElement>(a, 1, "iterateEvents"));
                    return rt::Dynamic();
                })
        .method<&R::getContentScaleX>("getContentScaleX")
        .method<&R::getContentScaleY>("getContentScaleY")
        .method(
            "render(graphics: Graphics, matrix: Matrix = nil, filter: Dynamic = nil, scaleRect: Rectangle = nil): Void",
            4,
            [](R& r, Args a) {
                // Only graphics is checked. Matrix, filter and scaleRect go through the unchecked
                // helpers, which matches their nil defaults in the signature.
                r.render(rt::Ref<nme::Graphics>(&need<nme::Graphics>(a, 0, "render")), matrixArg(a, 1), rt::arg(a, 2),
                         maybe<nme::Rectangle>(a, 3));
                return rt::Dynamic();
            })
        .method("renderBitmap(rect: Rectangle = nil, scale: Float = 1): BitmapData", 2,
                [](R& r, Args a) {
                    // Both the rectangle pointer and the scale are passed through without checks.
                    return rt::Dynamic(r.renderBitmap(rt::memberArg<nme::Rectangle*>(a, 0), rt::numberArg(a, 1)));
                })
        .method(
            "renderScript(matrix: Matrix = nil, filter: Dynamic = nil, scaleRect: Rectangle = nil, cacheAsBitmap: Bool "
            "= false): Sprite",
            4,
            [](R& r, Args a) {
                // cacheAsBitmap is read with asBool, while the other three arguments follow the
                // optional paths used by render.
                return rt::Dynamic(r.renderScript(matrixArg(a, 0), rt::arg(a, 1), maybe<nme::Rectangle>(a, 2),
                                                  rt::arg(a, 3).asBool()));
            })
        .method<&R::reRenderScript>("reRenderScript")
        .method("getExtent(matrix: Matrix = nil, filter: Dynamic = nil, ignoreDot: Bool = nil): Rectangle", 3,
                [](R& r, Args a) {
                    // ignoreDot is kept tri-state so that an omitted argument differs from an
                    // explicit false.
                    std::optional<bool> ignoreDot;
                    // Only a non-nil argument fills the optional. getExtent(nil, nil, false)
                    // passes false, but getExtent() passes an empty optional and leaves the choice
                    // to the renderer.
                    if (!rt::arg(a, 2).isNull()) ignoreDot = rt::arg(a, 2).asBool();
                    return rt::Dynamic(r.getExtent(matrixArg(a, 0), rt::arg(a, 1), ignoreDot));
                })
        .method("getMatchingRect(re: EReg): Rectangle", 1,
                [](R& r, Args a) { return rt::Dynamic(r.getMatchingRect(maybe<rt::EReg>(a, 0))); })
        .method("findText(filter: Dynamic = nil): Text", 1,
                [](R& r, Args a) { return rt::Dynamic(r.findText(rt::arg(a, 0))); })
        .method(
            "renderObject(object: DisplayObject, graphics: Graphics, matrix: Matrix = nil, filter: Dynamic = nil, "
            "scaleRect: Rectangle = nil): Void",
            5,
            [](R& r, Args a) {
                // The object may be nil here, but graphics at index 1 is required, so a bad one
                // reports "argument 2".
                r.renderObject(maybe<nme::DisplayObject>(a, 0),
                               rt::Ref<nme::Graphics>(&need<nme::Graphics>(a, 1, "renderObject")), matrixArg(a, 2),
                               rt::arg(a, 3), maybe<nme::Rectangle>(a, 4));
                return rt::Dynamic();
            })
        .method(
            "renderSprite(sprite: Sprite, matrix: Matrix = nil, filter: Dynamic = nil, scaleRect: Rectangle = nil): "
            "Void",
            4,
            [](R& r, Args a) {
                // The sprite is required and rewrapped as a Ref, and the remaining three arguments
                // are optional.
                r.renderSprite(rt::Ref<nme::Sprite>(&need<nme::Sprite>(a, 0, "renderSprite")), matrixArg(a, 1),
                               rt::arg(a, 2), maybe<nme::Rectangle>(a, 3));
                return rt::Dynamic();
            })
        .method("createShape(matrix: Matrix = nil, filter: Dynamic = nil, scaleRect: Rectangle = nil): Shape", 3,
                [](R& r, Args a) {
                    // All three arguments are optional, and the resulting Shape is boxed into a
                    // Dynamic.
                    return rt::Dynamic(r.createShape(matrixArg(a, 0), rt::arg(a, 1), maybe<nme::Rectangle>(a, 2)));
                })
        .method<&R::namedShape>("namedShape(id)")
        .method("mouseEvent(event: MouseEvent, handler: Dynamic): Void", 2,
                [](R& r, Args a) {
                    // The handler is an untyped Dynamic and is forwarded as given. Only the event
                    // is checked.
                    r.mouseEvent(need<nme::MouseEvent>(a, 0, "mouseEvent"), rt::arg(a, 1));
                    return rt::Dynamic();
                })
        .method("mouseDownEvent(event: MouseEvent): Void", 1, &mouse<&R::mouseDownEvent>)
        .method("mouseUpEvent(event: MouseEvent): Void", 1, &mouse<&R::mouseUpEvent>)
        .method("mouseMoveEvent(event: MouseEvent): Void", 1, &mouse<&R::mouseMoveEvent>)
        .method("mouseWheelEvent(event: MouseEvent): Void", 1, &mouse<&R::mouseWheelEvent>)
        .method("setFocusFromMouseEvent(event: MouseEvent): Void", 1, &mouse<&R::setFocusFromMouseEvent>)
        .method("setFocusEvent(node: DOMElement): Void", 1,
                [](R& r, Args a) {
                    // The node pointer is not checked, so nil reaches setFocusEvent as whatever
                    // memberArg returns.
                    r.setFocusEvent(rt::memberArg<DOMElement*>(a, 0));
                    return rt::Dynamic();
                })
        .method<&R::refreshDOM>("refreshDOM")
        .method("globalMouseDown(event: MouseEvent): Void", 1, &mouse<&R::globalMouseDown>)
        .method("globalKeyboardDownEvent(event: KeyboardEvent): Void", 1, &key<&R::globalKeyboardDownEvent>)
        .method("globalKeyboardUpEvent(event: KeyboardEvent): Void", 1, &key<&R::globalKeyboardUpEvent>)
        .method(
            "triggerKeyEvent(event: KeyboardEvent, target: Dynamic, currentTarget: DOMElement, name: String, element: "
            "DisplayEventElement): Void",
            5,
            [](R& r, Args a) {
                // The name is converted with toString, so a non-string value becomes its text
                // form. currentTarget is unchecked, while the element at index 4 is required and
                // reports "argument 5" when wrong.
                r.triggerKeyEvent(need<nme::KeyboardEvent>(a, 0, "triggerKeyEvent"), rt::arg(a, 1),
                                  rt::memberArg<DOMElement*>(a, 2), rt::toString(rt::arg(a, 3)),
                                  need<R::DisplayEventElement>(a, 4, "triggerKeyEvent"));
                return rt::Dynamic();
            })
        .staticMethod(
            "toCode(xml: Xml, filter: Dynamic = nil): Array", 2,
            [](Args a) {
                // As a static method it needs no renderer instance. The XML is required and the
                // filter is forwarded as a Dynamic.
                return rt::Dynamic(R::toCode(rt::Ref<rt::Xml>(&need<rt::Xml>(a, 0, "toCode")), rt::arg(a, 1)));
            })
        .staticMethod("toBytes(xml: Xml, filter: Dynamic = nil): GfxBytes", 2, [](Args a) {
            // Reads the same arguments as toCode but returns the drawing as GfxBytes.
            return rt::Dynamic(R::toBytes(rt::Ref<rt::Xml>(&need<rt::Xml>(a, 0, "toBytes")), rt::arg(a, 1)));
        });
});

}  // namespace kestrin::svg
