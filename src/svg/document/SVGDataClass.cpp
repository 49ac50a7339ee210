// Script registration of the document, its enumerations and statics.
#include "lua/LuaJIT.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "svg/document/SVGData.hpp"

namespace kestrin::svg {

using namespace element;

namespace {

// Reads argument i as a String through the runtime's conversion from Dynamic; the wrappers below
// use it for every name and code argument.
rt::String text(rt::Args a, size_t i) { return rt::fromDynamic<rt::String>(rt::arg(a, i)); }

// Turns argument i into a reference for loaders that take a DOMElement&: a missing argument, nil
// or an object of another type throws "DOMElement expected" instead of reaching the loader as a
// null reference.
DOMElement& node(rt::Args a, size_t i) {
    auto* n = rt::memberArg<DOMElement*>(a, i);
    if (!n) rt::throwError("DOMElement expected");
    return *n;
}

// The same guard for any other required object argument (events, Xml, groups, elements): anything
// that does not convert to T* throws "element expected".
template <class T>
T& object(rt::Args a, size_t i) {
    auto* e = rt::memberArg<T*>(a, i);
    if (!e) rt::throwError("element expected");
    return *e;
}

// For optional parameters such as oldElement, referred and previous: a failed conversion gives
// null, which the called methods take to mean "none", so nothing is thrown here.
template <class T>
T* optionalObject(rt::Args a, size_t i) {
    return rt::memberArg<T*>(a, i);
}

// Registers a one-argument script method that calls the member loader F with argument 0 as a node
// and returns the element it made. F is a template parameter, so the lambda captures nothing and
// each loader gets its own instance.
template <auto F>
void loader(rt::ClassBuilder<SVGData>& b, const char* name) {
    b.method(name, 1, [](SVGData& s, rt::Args a) { return rt::Dynamic((s.*F)(node(a, 0))); });
}

// Runs once during static initialization; the bool exists only so the lambda is invoked, and
// nothing reads it.
[[maybe_unused]] const bool enums = [] {
    rt::registerEnum("format.svg.ScriptType", {{"sctHost", 0}, {"sctLua", 0}});
    rt::registerEnum("format.svg.ElementType", {{"elmSvg", 0},
                                                {"elmGroup", 0},
                                                {"elmPath", 0},
                                                {"elmLine", 0},
                                                {"elmPolyline", 0},
                                                {"elmRect", 0},
                                                {"elmPolygon", 0},
                                                {"elmEllipse", 0},
                                                {"elmCircle", 0},
                                                {"elmText", 0},
                                                {"elmImage", 0},
                                                {"elmDefs", 0},
                                                {"elmUse", 0},
                                                {"elmDesc", 0},
                                                {"elmForeignObject", 0}});
    // Any value would do; it only gives the variable above an initializer.
    return true;
}();

}  // namespace

// Script-facing class: the fields and properties below expose the document's members by name, and
// the methods wrap the C++ members, checking their arguments first.
RT_REGISTER(SVGData, "format.svg.SVGData", [](rt::ClassBuilder<SVGData>& b) {
    b.extends<nme::EventDispatcher>()
        .constructor(
            "params: StringMap = nil, convertCubics: Bool = false, lua: LuaJIT = nil",
            [](rt::Args a) -> rt::Dynamic {
                // params and lua are read leniently, so nil or a missing argument becomes a null
                // Ref and the document is built without parameters or without a Lua engine (its
                // scripts then stay silent). convertCubics goes through asBool.
                return rt::Dynamic(rt::make<SVGData>(rt::lenientArg<rt::Ref<rt::StringMap>>(a, 0),
                                                     rt::arg(a, 1).asBool(), rt::lenientArg<rt::Ref<LuaJIT>>(a, 2)));
            })
        .field<&SVGData::height>("height")
        .field<&SVGData::width>("width")
        .property(
            "contentScriptType", [](SVGData& s) { return rt::Dynamic(int(s.contentScriptType)); },
            [](SVGData& s, const rt::Dynamic& v) { s.contentScriptType = ScriptType(v.asInt() == 1); })
        .field<&SVGData::mConvertCubics>("mConvertCubics")
        .field<&SVGData::mPathParser>("mPathParser")
        .field<&SVGData::mOwnerWidth>("mOwnerWidth")
        .field<&SVGData::mOwnerHeight>("mOwnerHeight")
        .field<&SVGData::isResizingOwner>("isResizingOwner")
        .field<&SVGData::mImages>("mImages")
        .field<&SVGData::mImagesNeedToLoad>("mImagesNeedToLoad")
        .property("mUsesNeedToLoad",
                  [](SVGData& s) {
                      // Scripts get a new Array filled with the queue's current Use objects, front
                      // first. Pushing to or removing from that array leaves mUsesNeedToLoad
                      // unchanged, and no setter is registered.
                      auto uses = rt::make<rt::Array>();
                      for (const auto& u : s.mUsesNeedToLoad) uses->push(rt::Dynamic(u));
                      return rt::Dynamic(uses);
                  })
        .field<&SVGData::symbols>("symbols")
        .field<&SVGData::mEntities>("mEntities")
        .field<&SVGData::mPatternsSVG>("mPatternsSVG")
        .field<&SVGData::mDocument>("mDocument")
        .field<&SVGData::mWindow>("mWindow")
        .field<&SVGData::mLua>("mLua")
        .field<&SVGData::mDOMChanged>("mDOMChanged")
        .field<&SVGData::mAttrReader>("mAttrReader")
        .field<&SVGData::mRoot>("mRoot")
        .field<&SVGData::mREFIDCounter>("mREFIDCounter")
        .property("mConfig", [](SVGData& s) { return rt::Dynamic(rt::Ref<Config>(s.mConfig)); })
        .field<&SVGData::mFocusManager>("mFocusManager")
        .staticVar<&SVGData::IMAGE_READY_EVENT>("IMAGE_READY_EVENT")
        .staticVar<&SVGData::CUSTOM_IMAGE_LOADER_EVENT>("CUSTOM_IMAGE_LOADER_EVENT")
        .staticVar<&SVGData::CUSTOM_SCRIPT_LOADER_EVENT>("CUSTOM_SCRIPT_LOADER_EVENT")
        .method("getRoot", 0, [](SVGData& s, rt::Args) { return rt::Dynamic(s.mRoot); })
        .method("getLua", 0, [](SVGData& s, rt::Args) { return rt::Dynamic(s.mLua); })
        .method("getFocusManager", 0, [](SVGData& s, rt::Args) { return rt::Dynamic(s.mFocusManager); })
        .method("getAttrReader", 0, [](SVGData& s, rt::Args) { return rt::Dynamic(s.mAttrReader); })
        .method("getConfig", 0, [](SVGData& s, rt::Args) { return rt::Dynamic(rt::Ref<Config>(s.mConfig)); })
        .method("executeEvent(name: String, code: String): Void", 2,
                [](SVGData& s, rt::Args a) {
                    // Per the header, script errors are traced rather than thrown, so this wrapper
                    // always returns nil.
                    s.executeEvent(text(a, 0), text(a, 1));
                    return rt::Dynamic();
                })
        .method<&SVGData::execScript>("execScript(code)")
        .method("childAdded(event: SVGEvent): Void", 1,
                [](SVGData& s, rt::Args a) {
                    // A nil event throws in object() before childAdded runs.
                    s.childAdded(object<SVGEvent>(a, 0));
                    return rt::Dynamic();
                })
        .method("propertyChange(dom: DOMElement, name: String): Void", 2,
                [](SVGData& s, rt::Args a) {
                    // Both arguments are required: a missing node throws, and the name is
                    // converted as it is.
                    s.propertyChange(node(a, 0), text(a, 1));
                    return rt::Dynamic();
                })
        .method("attributChanged(event: SVGEvent): Void", 1,
                [](SVGData& s, rt::Args a) {
                    s.attributChanged(object<SVGEvent>(a, 0));
                    return rt::Dynamic();
                })
        .method("rescanXML(xml: Xml): Void", 1,
                [](SVGData& s, rt::Args a) {
                    // rescanXML takes the Xml by reference, so a nil argument throws "element
                    // expected".
                    s.rescanXML(object<rt::Xml>(a, 0));
                    return rt::Dynamic();
                })
        .method("parse(xml: Xml, convertCubics: Bool = false, width: Float = 400, height: Float = 400): Void", 4,
                [](SVGData& s, rt::Args a) {
                    // The xml argument is taken as a possibly null Ref and passed on unchecked.
                    // convertCubics, width and height are converted here with asBool and
                    // numberArg.
                    s.parse(rt::memberArg<rt::Ref<rt::Xml>>(a, 0), rt::arg(a, 1).asBool(), rt::numberArg(a, 2),
                            rt::numberArg(a, 3));
                    return rt::Dynamic();
                })
        .method("reSize(width: Float = 400, height: Float = 400): Void", 2,
                [](SVGData& s, rt::Args a) {
                    // Width and height are converted with numberArg, as in parse above.
                    s.reSize(rt::numberArg(a, 0), rt::numberArg(a, 1));
                    return rt::Dynamic();
                })
        .method("loadUseByHref(use: Use, previous: Use = nil): Void", 2,
                [](SVGData& s, rt::Args a) {
                    // previous is optional: nil reaches loadUseByHref as a null pointer.
                    s.loadUseByHref(object<Use>(a, 0), optionalObject<Use>(a, 1));
                    return rt::Dynamic();
                })
        .method("loadImageByHref", 0,
                [](SVGData& s, rt::Args) {
                    // Takes no arguments; it works only on the document's own queue of images
                    // waiting to load.
                    s.loadImageByHref();
                    return rt::Dynamic();
                })
        .method("loadDefs(dom: DOMElement): Element", 1,
                [](SVGData& s, rt::Args a) { return rt::Dynamic(s.loadDefs(node(a, 0))); })
        .method("loadScript(dom: DOMElement): Void", 1,
                [](SVGData& s, rt::Args a) {
                    // Returns nil even though loadScript may run script code.
                    s.loadScript(node(a, 0));
                    return rt::Dynamic();
                })
        .method("loadPattern(dom: DOMElement, resolveHref: Bool = false): Void", 2,
                [](SVGData& s, rt::Args a) {
                    // resolveHref defaults through asBool. The element loader itself passes true
                    // for pattern tags.
                    s.loadPattern(node(a, 0), rt::arg(a, 1).asBool());
                    return rt::Dynamic();
                })
        .method("loadGradient(dom: DOMElement, type: Int, resolveHref: Bool = false): Void", 3,
                [](SVGData& s, rt::Args a) {
                    // type is passed as a plain Int. The element loader passes gfx::gradientType
                    // LINEAR or RADIAL here, with resolveHref true.
                    s.loadGradient(node(a, 0), rt::arg(a, 1).asInt(), rt::arg(a, 2).asBool());
                    return rt::Dynamic();
                })
        .method("loadSvgGroup(svg: SvgGroup, oldElement: SvgGroup = nil, referred: DOMElement = nil): SvgGroup", 3,
                [](SVGData& s, rt::Args a) {
                    // Returns the same SvgGroup that was passed in, wrapped in a new Ref, because
                    // loadSvgGroup loads it in place and returns it by reference.
                    return rt::Dynamic(rt::Ref<SvgGroup>(&s.loadSvgGroup(
                        object<SvgGroup>(a, 0), optionalObject<SvgGroup>(a, 1), optionalObject<DOMElement>(a, 2))));
                })
        .method(
            "loadGroup(group: Group, oldElement: Group = nil, referred: DOMElement = nil, useContent: Bool = false): "
            "Group",
            4, [](SVGData& s, rt::Args a) {
                // As with loadSvgGroup, the result is the group that was passed in. useContent is
                // read as a Bool and decides whether every child copies the referred node itself.
                return rt::Dynamic(
                    rt::Ref<Group>(&s.loadGroup(object<Group>(a, 0), optionalObject<Group>(a, 1),
                                                optionalObject<DOMElement>(a, 2), rt::arg(a, 3).asBool())));
            });
    // The chained builder calls end above because loader() takes the builder as its own argument;
    // chaining resumes with b.method below.
    loader<&SVGData::loadForeignObject>(b, "loadForeignObject(dom: DOMElement): ForeignObject");
    b.method(
         "loadChildElements(element: Element, oldElement: Element = nil, referred: DOMElement = nil, useContent: Bool "
         "= false): Void",
         4,
         [](SVGData& s, rt::Args a) {
             // Only element is required. oldElement and referred may be nil, and useContent
             // converts through asBool.
             s.loadChildElements(object<Element>(a, 0), optionalObject<Element>(a, 1), optionalObject<DOMElement>(a, 2),
                                 rt::arg(a, 3).asBool());
             return rt::Dynamic();
         })
        .method("loadElement(dom: DOMElement, oldElement: Element = nil, referred: DOMElement = nil): Void", 3,
                [](SVGData& s, rt::Args a) {
                    // A node with no xml is refused by loadElement itself with "Bad node type".
                    s.loadElement(node(a, 0), optionalObject<Element>(a, 1), optionalObject<DOMElement>(a, 2));
                    return rt::Dynamic();
                })
        .method("reloadChangedDOMElements(callback: Function = nil): Void", 1,
                [](SVGData& s, rt::Args a) {
                    // A script callback is optional. Without one, the std::function stays empty,
                    // which matches the C++ default of nullptr.
                    rt::Ref<rt::Function> fn = rt::memberArg<rt::Ref<rt::Function>>(a, 0);
                    SVGData::ReloadCallback callback;
                    // The adapter keeps fn alive by value and, for each reloaded display element,
                    // passes the element and the reloaded flag to the script function as two
                    // Dynamics.
                    if (fn)
                        callback = [fn](DisplayElement& e, bool reloaded) {
                            (*fn)(rt::Dynamic(rt::Ref<DisplayElement>(&e)), rt::Dynamic(reloaded));
                        };
                    // The callback runs while reloadChangedDOMElements is still in progress, so
                    // the script sees each element as soon as it is drawn again.
                    s.reloadChangedDOMElements(callback);
                    return rt::Dynamic();
                })
        .method("saveSymbol(dom: DOMElement): Void", 1,
                [](SVGData& s, rt::Args a) {
                    // saveSymbol records the symbol instead of producing an element, so the
                    // wrapper returns nil.
                    s.saveSymbol(node(a, 0));
                    return rt::Dynamic();
                })
        .method("loadDesc(dom: DOMElement): Element", 1,
                [](SVGData& s, rt::Args a) { return rt::Dynamic(s.loadDesc(node(a, 0))); })
        .method("loadUse(dom: DOMElement): Use", 1,
                [](SVGData& s, rt::Args a) { return rt::Dynamic(s.loadUse(node(a, 0))); });
    // The shape loaders share makeAndLoad: when loading an element raises the attribute reader's
    // count of missing paint servers, that node is queued to be read again.
    loader<&SVGData::loadRect>(b, "loadRect(dom: DOMElement): Rect");
    loader<&SVGData::loadCircle>(b, "loadCircle(dom: DOMElement): Circle");
    loader<&SVGData::loadEllipse>(b, "loadEllipse(dom: DOMElement): Ellipse");
    loader<&SVGData::loadPolygon>(b, "loadPolygon(dom: DOMElement): Polygon");
    loader<&SVGData::loadPolyline>(b, "loadPolyline(dom: DOMElement): Polyline");
    loader<&SVGData::loadLine>(b, "loadLine(dom: DOMElement): Line");
    loader<&SVGData::loadPath>(b, "loadPath(dom: DOMElement): Path");
    loader<&SVGData::loadText>(b, "loadText(dom: DOMElement): Text");
    // loadImage is registered with the same wrapper, although it lives with the resource loaders
    // and may queue a bitmap load rather than finishing immediately.
    loader<&SVGData::loadImage>(b, "loadImage(dom: DOMElement): Image");
});

}  // namespace kestrin::svg
