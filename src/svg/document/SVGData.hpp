#pragma once
// format.svg.SVGData: one SVG document. It turns an XML tree into DOM nodes with an element
// object beside each, keeps the document's readers and resources, and runs the document's
// scripts and handlers in the Lua engine it was given (none: they stay silent).
//
// The members are defined in several units: SVGData.cpp (construction, parse, reSize, the
// script bridge), SVGLoader*.cpp (element dispatch and child matching), SVGResources*.cpp
// (images, scripts, defs, symbols, use, gradients, patterns, desc), SVGChanges*.cpp (DOM change
// tracking and reload).
#include <deque>
#include <functional>
#include <vector>

#include "kit/events/EventDispatcher.hpp"
#include "lua/LuaJIT.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/text/Xml.hpp"
#include "svg/AttributeReader.hpp"
#include "svg/Config.hpp"
#include "svg/PathParser.hpp"
#include "svg/document/ScriptType.hpp"
#include "svg/dom/DOMDocument.hpp"
#include "svg/dom/SVGEvent.hpp"
#include "svg/element/ElementDocument.hpp"
#include "svg/element/ForeignObject.hpp"
#include "svg/element/Grad.hpp"
#include "svg/element/Image.hpp"
#include "svg/element/Shapes.hpp"
#include "svg/element/SvgGroup.hpp"
#include "svg/element/Text.hpp"
#include "svg/element/Use.hpp"

namespace kestrin::svg {

// SVGWindow: the record set as the Lua global "window": getForeignObjectSprite, document,
// outerHeight, outerWidth, innerHeight, innerWidth.
using SVGWindow = rt::Anon;

class SVGData : public nme::EventDispatcher, public element::ElementDocument {
    RT_CLASS(SVGData)
public:
    static rt::String IMAGE_READY_EVENT;
    static rt::String CUSTOM_IMAGE_LOADER_EVENT;
    static rt::String CUSTOM_SCRIPT_LOADER_EVENT;

    // Loading and drawing recurse once per level of elements: deeper documents are refused, at
    // a depth whose load and walk fit in a 512 KB stack with room to spare.
    static constexpr int kMaxNesting = 256;
    // Use copies of use copies can grow a document exponentially: the elements all use copies
    // of one document hold together stop at this many; further uses stay unresolved.
    static constexpr size_t kMaxCopiedElements = 100000;
    // A load handler may add an element whose own load handler runs inside it: past this many
    // handlers inside each other, the next is traced and skipped.
    static constexpr int kMaxLoadDepth = 32;

    // How a reload tells its caller which display element it drew anew: the node's current
    // element object, and whether that object is new.
    using ReloadCallback = std::function<void(element::DisplayElement&, bool reloaded)>;

    SVGData(rt::Ref<rt::StringMap> params = nullptr, bool convertCubics = false, rt::Ref<LuaJIT> lua = nullptr);
    ~SVGData() override;

    double height = 0;
    double width = 0;
    ScriptType contentScriptType = ScriptType::sctHost;
    bool mConvertCubics = false;
    rt::Ref<PathParser> mPathParser;
    double mOwnerWidth = 0;
    double mOwnerHeight = 0;
    bool isResizingOwner = false;
    rt::Ref<rt::StringMap> mImages;  // REFID -> DOMElement of the first image with it
    rt::Ref<rt::Array> mImagesNeedToLoad;  // DOMElements waiting for their bitmap
    bool mImageLoading = false;  // an image load is in flight
    std::deque<rt::Ref<element::Use>> mUsesNeedToLoad;  // taken from the front
    rt::Ref<rt::StringMap> symbols;  // id -> Xml of the symbol's first child element
    rt::Ref<rt::StringMap> mEntities;  // name -> text
    rt::Ref<rt::StringMap> mPatternsSVG;  // id -> Xml
    rt::Ref<DOMDocument> mDocument;
    rt::Ref<SVGWindow> mWindow;
    rt::Ref<LuaJIT> mLua;
    rt::Ref<rt::Array> mDOMChanged;  // DOMElements queued for reload
    rt::Ref<AttributeReader> mAttrReader;
    rt::Ref<DOMElement> mRoot;
    int mREFIDCounter = 0;
    Config* mConfig = nullptr;
    rt::Ref<rt::Object> mFocusManager;
    // The folder that relative image references are read from; null: the working folder.
    rt::String baseFolder;

    // Images that are SVG documents, loaded as documents of their own: the files being read
    // (outermost first) and how many were read, shared by a document and those it shows.
    struct ImageDocuments : rt::Object {
        std::vector<std::string> reading;
        size_t loaded = 0;
    };
    // Documents shown as images inside each other: past this depth the innermost is refused, as
    // is a file showing itself; past this many in all, further ones are.
    static constexpr size_t kMaxImageDocumentNesting = 8;
    static constexpr size_t kMaxImageDocuments = 256;
    rt::Ref<ImageDocuments> mImageDocuments;

    // Makes the focus manager of a new document; set by the unit that defines the focus
    // manager. Left empty, documents have none.
    static std::function<rt::Ref<rt::Object>(SVGData&)>& focusManagerMaker();

    DOMElement* getRoot() const { return mRoot.get(); }
    LuaJIT* getLua() const override { return mLua.get(); }
    rt::Object* getFocusManager() const { return mFocusManager.get(); }
    AttributeReader& getAttrReader() override { return *mAttrReader; }
    Config& getConfig() const override { return *mConfig; }

    // Script bridge: errors are traced, never thrown.
    void execScript(const rt::String& code);
    void executeEvent(const rt::String& name, const rt::String& code) override;

    // Loading (SVGData.cpp, SVGLoader*.cpp).
    void parse(const rt::Ref<rt::Xml>& xml, bool convertCubics = false, double width = 400, double height = 400);
    void reSize(double width = 400, double height = 400);
    void rescanXML(rt::Xml& xml);
    void loadElement(DOMElement& dom, element::Element* oldElement, DOMElement* referred);
    void loadChildElements(element::Element& element, element::Element* oldElement, DOMElement* referred,
                           bool useContent = false);
    element::SvgGroup& loadSvgGroup(element::SvgGroup& svg, element::SvgGroup* oldElement, DOMElement* referred);
    element::Group& loadGroup(element::Group& group, element::Group* oldElement, DOMElement* referred,
                              bool useContent = false);
    rt::Ref<element::ForeignObject> loadForeignObject(DOMElement& dom);
    rt::Ref<element::Rect> loadRect(DOMElement& dom);
    rt::Ref<element::Circle> loadCircle(DOMElement& dom);
    rt::Ref<element::Ellipse> loadEllipse(DOMElement& dom);
    rt::Ref<element::Polygon> loadPolygon(DOMElement& dom);
    rt::Ref<element::Polyline> loadPolyline(DOMElement& dom);
    rt::Ref<element::Line> loadLine(DOMElement& dom);
    rt::Ref<element::Path> loadPath(DOMElement& dom);
    rt::Ref<element::Text> loadText(DOMElement& dom);

    // Resources (SVGResources*.cpp).
    rt::Ref<element::Image> loadImage(DOMElement& dom);
    void loadImageByHref();
    // Whether the image's reference is an SVG document (a .svg file, or data of type
    // image/svg+xml); loadDocumentImage reads it as the image's document.
    static bool isDocumentImage(const rt::String& href);
    void loadDocumentImage(DOMElement& node, element::Image& img);
    // The document image at the front of the queue is read (or failed): the next one.
    void documentImageDone(element::Image* img, bool loaded);
    void loadScript(DOMElement& dom);
    rt::Ref<element::Element> loadDefs(DOMElement& dom);
    void saveSymbol(DOMElement& dom);
    rt::Ref<element::Use> loadUse(DOMElement& dom);
    void loadUseByHref(element::Use& use, element::Use* previous);
    rt::Ref<element::Element> loadDesc(DOMElement& dom);
    void loadGradient(DOMElement& dom, int type, bool resolveHref = false);
    // The gradients loaded since the last call read again with the gradients their references
    // name, which may stand later in the document; a reference to nothing, or a chain that comes
    // back to itself, fails with its id.
    void resolveGradientReferences();
    // The element of the node named a paint server not known when it was read: it is read again
    // once the document is (readPaintsAgainNow), as the server may stand later.
    void readPaintsAgain(DOMElement& dom);
    void readPaintsAgainNow();
    void loadPattern(DOMElement& dom, bool resolveHref = false);

    // Change tracking (SVGChanges*.cpp).
    void childAdded(SVGEvent& event);
    void attributChanged(SVGEvent& event);
    void propertyChange(DOMElement& dom, const rt::String& name) override;
    void reloadChangedDOMElements(const ReloadCallback& callback = nullptr);

    // A fresh REFID text: the counter after increment.
    rt::String nextREFID();

    // ElementDocument / ReaderDocument.
    rt::Object& documentObject() override { return *this; }
    bool convertCubics() const override { return mConvertCubics; }
    double documentWidth() const override { return width; }
    double documentHeight() const override { return height; }
    rt::Dynamic documentValue() const override { return rt::Dynamic(rt::Ref<SVGData>(const_cast<SVGData*>(this))); }

private:
    int loadDepth_ = 0;  // load handlers running inside each other
    int loadNesting_ = 0;  // element loads running inside each other, use copies' included
    void readEntities(const rt::Xml& docType);
    rt::Ref<SVGWindow> makeWindow();
    void holdLuaWindow();
    void sizeLuaWindow(double width, double height);
    rt::Ref<rt::Function> luaWindowSizer_;  // writes a size into the scripts' window table

    size_t copiedElements_ = 0;
    // Gradients loaded with a reference not yet followed, and the id each names.
    std::vector<std::pair<rt::Ref<element::Grad>, rt::String>> pendingGradients_;
    std::vector<rt::Ref<DOMElement>> paintsToReadAgain_;
    bool readingPaintsAgain_ = false;
    rt::Ref<NodeListeners> listeners_ = rt::make<NodeListeners>();
};

}  // namespace kestrin::svg
